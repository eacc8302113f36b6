// The web map's online tile source: which address templates the page may
// load tiles from, and which requests go to that source.

#include "views/graphics/webmap/WebMapTiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using webmap_tiles::IsTileRequest;
using webmap_tiles::ParseTileTemplate;
using webmap_tiles::TileRefusal;

TEST(WebMapTiles, TemplatesTheMapMayUse)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"https://tile.example.org/{z}/{x}/{y}.png", "tile.example.org", 443},
        {"HTTPS://Tile.Example.org:8443/{z}/{x}/{y}.png?key=a1%2Fb&style=x", "tile.example.org", 8443},
        {"https://{s}.tile.example.org/{z}/{x}/{y}{r}.png", "{s}.tile.example.org", 443},
        {"https://example.org/tiles?z={z}&x={x}&y={y}", "example.org", 443},
        // A tile server on this computer may answer in plain http.
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", "127.0.0.1", 8080},
        {"http://localhost/{z}/{x}/{y}.png", "localhost", 80},
    };
    for (const Case& c : cases) {
        const auto source = ParseTileTemplate(c.text);
        ASSERT_TRUE(source.has_value()) << c.text;
        EXPECT_EQ(source->url, c.text);
        EXPECT_EQ(source->host, c.host) << c.text;
        EXPECT_EQ(source->port, c.port) << c.text;
    }
}

TEST(WebMapTiles, TemplatesRefusedWithTheirReason)
{
    struct Case {
        std::string text;
        TileRefusal why;
    };
    const Case cases[] = {
        {"http://tile.example.org/{z}/{x}/{y}.png", TileRefusal::NotHttps}, // in the clear over the network
        {"http://127.0.0.2/{z}/{x}/{y}.png", TileRefusal::NotHttps},
        {"javascript:alert(1)//{z}/{x}/{y}", TileRefusal::NotHttps},
        {"file:///etc/{z}/{x}/{y}", TileRefusal::NotHttps},
        {"data:text/html,{z}{x}{y}", TileRefusal::NotHttps},
        {"//tile.example.org/{z}/{x}/{y}.png", TileRefusal::NotHttps},
        {"", TileRefusal::NotHttps},
        {"https://tile.example.org/{z}/{x}.png", TileRefusal::NoPlaceholders},
        {"https://tile.example.org/static.png", TileRefusal::NoPlaceholders},
        {"https://user:secret@tile.example.org/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y}.png'+alert(1)+'", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y}.png\"><script>", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y}.png#frag", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y} .png", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y}\\.png", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y}\n.png", TileRefusal::BadText},
        {"https://tile.example.org/{q}/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org/{s}/{z}/{x}/{y}.png", TileRefusal::BadText}, // {s} only in the host
        {"https://tile.{z}.org/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https:///{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org:/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org:70000/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org:0/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org:8a/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://t\xC3\xA9le.example.org/{z}/{x}/{y}.png", TileRefusal::BadText},
        {"https://tile.example.org/{z}/{x}/{y}.png?" + std::string(3000, 'a'), TileRefusal::BadText},
    };
    for (const Case& c : cases) {
        TileRefusal why = TileRefusal::NotHttps;
        EXPECT_FALSE(ParseTileTemplate(c.text, &why).has_value()) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

TEST(WebMapTiles, OnlyTheSourcesHostAndPortAreAsked)
{
    const auto plain = ParseTileTemplate("https://tile.example.org/{z}/{x}/{y}.png");
    const auto lettered = ParseTileTemplate("https://{s}.tile.example.org/{z}/{x}/{y}.png");
    const auto local = ParseTileTemplate("http://127.0.0.1:8080/{z}/{x}/{y}.png");
    ASSERT_TRUE(plain && lettered && local);
    struct Case {
        const webmap_tiles::TileSource& source;
        const char* scheme;
        const char* host;
        int port;
        bool asked;
    };
    const Case cases[] = {
        {*plain, "https", "tile.example.org", -1, true},
        {*plain, "HTTPS", "TILE.example.org", 443, true},
        {*plain, "https", "tile.example.org", 8443, false},
        {*plain, "http", "tile.example.org", -1, false},
        {*plain, "https", "evil.example.org", -1, false},
        {*plain, "https", "tile.example.org.evil.com", -1, false},
        {*lettered, "https", "a.tile.example.org", -1, true},
        {*lettered, "https", "b2.tile.example.org", -1, true},
        {*lettered, "https", ".tile.example.org", -1, false},
        {*lettered, "https", "x.y.tile.example.org", -1, false},
        {*lettered, "https", "tile.example.org", -1, false},
        {*local, "http", "127.0.0.1", 8080, true},
        {*local, "http", "127.0.0.1", 8081, false},
        {*local, "http", "localhost", 8080, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTileRequest(c.source, c.scheme, c.host, c.port), c.asked)
            << c.source.url << " <- " << c.scheme << "://" << c.host << ":" << c.port;
}

} // namespace
