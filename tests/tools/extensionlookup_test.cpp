// The lookup's address: fixed keys in their order, the value percent-encoded.
#include "tools/extensionlookup.h"

#include <gtest/gtest.h>

TEST(ExtensionLookup, ValuesAreEncodedAndTheKeysStay) {
    const char* prefix = "https://pathwick.org/fileext/?action=search&from=pathwick&extension=";
    struct Case {
        const char* typed;
        const char* value;
    } cases[] = {
        {"doc", "doc"},     {"", ""},
        {"c++", "c%2B%2B"}, {"a&b", "a%26b"},
        {"x#y", "x%23y"},   {"中文", "%E4%B8%AD%E6%96%87"},
        {"a b", "a%20b"},   {"&extension=exe", "%26extension%3Dexe"},
    };
    for (const Case& c : cases) {
        const QUrl url = pw::tools::extensionQueryUrl(QString::fromUtf8(c.typed));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), std::string(prefix) + c.value) << c.typed;
        EXPECT_TRUE(url.fragment().isEmpty());
    }
}

// Offline, the window shows why in Chinese and the address to try later, never the engine's
// English error page; the address cannot add markup to the page.
TEST(ExtensionLookup, TheUnreachablePageSaysWhyAndWhere) {
    const QUrl address = pw::tools::extensionQueryUrl(QStringLiteral("<b>"));
    const struct {
        int domain;
        int code;
        const char* reason;
    } cases[] = {
        {2, -106, "没有连接到网络"}, {6, -105, "找不到服务器的地址"},
        {2, -118, "超时"},           {2, -102, "拒绝了连接"},
        {7, 503, "错误 503"},        {3, -202, "安全证书无效"},
        {2, -999, "网络错误 -999"},
    };
    for (const auto& c : cases) {
        const QString page = pw::tools::unreachablePage(address, c.domain, c.code);
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.reason))) << c.code;
        EXPECT_TRUE(
            page.contains(QStringLiteral("https://pathwick.org/fileext/?action=search&amp;from=pathwick&amp;"
                                         "extension=%3Cb%3E")))
            << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<b>")));
    }
}
