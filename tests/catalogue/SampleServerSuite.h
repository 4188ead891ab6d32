#pragma once

#include "CatalogueProcess.h"
#include "catalogue/CatalogueData.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qm::test
{

/// The sample catalogue's game list, read once.
inline const catalogue::GCatalogueData& SampleGames()
{
    static const catalogue::GCatalogueData data =
        catalogue::GCatalogueData::Parse(ReadAll(SampleCatalogue() + "games.txt"));
    return data;
}

/// One quillmoor-catalogue serving the sample catalogue for a whole test
/// suite, writing its request log into a temporary folder. Starting it once
/// per suite keeps the many request tables fast.
class GSampleServerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_log = std::make_unique<GTempFolder>();
        s_server = std::make_unique<GCatalogueProcess>(
            std::vector<std::string>{"--log", s_log->Path() + "requests.log"});
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_log.reset();
    }
    void SetUp() override { ASSERT_NE(s_server->Port(), 0) << "the catalogue server did not start"; }

    static const std::vector<catalogue::TGame>& Games() { return SampleGames().Games(); }
    /// What the server has logged so far.
    static std::string RequestLog() { return ReadAll(s_log->Path() + "requests.log"); }

    inline static std::unique_ptr<GTempFolder> s_log;
    inline static std::unique_ptr<GCatalogueProcess> s_server;
};

} // namespace qm::test
