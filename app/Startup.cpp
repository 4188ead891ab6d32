#include "app/Startup.h"

#include "app/MessageLoop.h"

namespace qm
{

int RunStartup(GStartupFactory& factory)
{
    try
    {
        boost::shared_ptr<GInitialize> init(new GInitialize());
        if (!init->Add(factory.MakeOleItem()) || !init->Add(factory.MakeCtrlItem()) ||
            !init->Add(factory.MakeWtlItem()))
        {
            return 0;
        }
        // Without the network library the window still opens; the parts that
        // need the network then fail on their own.
        init->Add(factory.MakeWinsockItem());

        boost::shared_ptr<GMessageLoop> loop(new GMessageLoop());
        if (!init->Add(factory.MakeMessageLoopItem(loop.get())))
        {
            return 0;
        }
        factory.PrepareFiles();

        boost::shared_ptr<void> frame = factory.CreateFrame(loop, init);
        if (frame)
        {
            factory.RunLoop(*loop);
        }
        // Release in this order: the frame, the loop, the start-up list.
        frame.reset();
        loop.reset();
        init.reset();
    }
    catch (...)
    {
        // Every path ends with exit code 0.
    }
    return 0;
}

} // namespace qm
