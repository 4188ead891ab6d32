/*
 * Supplies a do-nothing GFrameGroups for the frame to use until real group tables exist: views
 * succeed without being made, commands and downloads do nothing, and only the explanation flag
 * keeps state.
 */
#include "ui/groups/FrameGroups.h"

namespace qm
{

namespace
{

class GEmptyFrameGroups : public GFrameGroups
{
public:
    bool CreateViews(QWidget*, QWidget*, QWidget*) override { return true; }
    void ShowGroup(int, const std::vector<std::u16string>&, int32_t) override {}
    bool IsDownloadRunning() override { return false; }
    void StopDownload() override {}
    bool SetExplanation(bool show, bool toggle) override
    {
        // With toggle the show argument is ignored: starting from false, (false, true) gives true.
        m_explanation = toggle ? !m_explanation : show;
        return m_explanation;
    }
    void SetFullScreen(bool fullScreen) override
    {
        if (fullScreen)
        {
            m_explanation = false;
        }
    }
    bool FocusGame() override { return false; }

private:
    bool m_explanation = false;
};

} // namespace

std::unique_ptr<GFrameGroups> MakeEmptyFrameGroups()
{
    return std::make_unique<GEmptyFrameGroups>();
}

} // namespace qm
