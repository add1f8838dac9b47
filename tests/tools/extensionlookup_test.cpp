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
