#pragma once

// Helpers for the tests of the groups and views: page hosts that record where
// they were sent instead of loading pages (the command interface that records
// what the views send is tests/support/RecordingCommandCallback.h).

#include "tests/support/RecordingCommandCallback.h"
#include "ui/views/PageHost.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace qm::test
{

/// One Navigate call: which page host (in order of making) and the address.
struct TNavigation
{
    int host = 0;
    std::u16string address;

    bool operator==(const TNavigation&) const = default;
};

/// Page hosts that record their navigations in the factory's log. Their
/// windows are plain widgets.
class GRecordingPageHostFactory : public GPageHostFactory
{
public:
    class GHost : public GPageHost
    {
    public:
        GHost(GRecordingPageHostFactory& factory, int number, GPageHostCallback* callback)
            : m_factory(factory), m_number(number), m_callback(callback)
        {
        }
        ~GHost() override { delete m_window.data(); }

        QWidget* Create(QWidget* parent, bool visible) override
        {
            if (parent == nullptr || m_window != nullptr || m_factory.failCreate)
                return nullptr;
            m_window = new QWidget(parent);
            m_window->setVisible(visible);
            return m_window;
        }
        bool Navigate(const std::u16string& address) override
        {
            m_factory.navigations.push_back({m_number, address});
            return m_window != nullptr;
        }
        QWidget* Window() const override { return m_window.data(); }
        void DisableScripts() override { scriptsDisabled = true; }

        GPageHostCallback* Callback() const { return m_callback; }
        bool scriptsDisabled = false;
        int Number() const { return m_number; }

    private:
        GRecordingPageHostFactory& m_factory;
        int m_number;
        GPageHostCallback* m_callback;
        QPointer<QWidget> m_window;
    };

    std::unique_ptr<GPageHost> MakePageHost(GCommandCallback*, GPageHostCallback* callback) override
    {
        auto host = std::make_unique<GHost>(*this, static_cast<int>(hosts.size()), callback);
        hosts.push_back(host.get());
        return host;
    }

    /// The addresses navigated since the last call, in order.
    std::vector<std::u16string> TakeAddresses()
    {
        std::vector<std::u16string> addresses;
        for (const TNavigation& n : navigations)
            addresses.push_back(n.address);
        navigations.clear();
        return addresses;
    }

    std::vector<GHost*> hosts; ///< every host made, in order (valid while its view lives)
    std::vector<TNavigation> navigations;
    bool failCreate = false;
};

} // namespace qm::test
