/*
 * Lists the id of each picture in kImages, in table order, one entry per picture.
 */
#include "res/images/ImageResources.h"

#include "res/images/ImageTable.h"

namespace qm::images
{

std::vector<int> CompiledImageIds()
{
    std::vector<int> ids;
    for (const GImageLayout& image : kImages)
    {
        ids.push_back(image.id);
    }
    return ids;
}

} // namespace qm::images
