#pragma once

namespace pw::core {

// Where the program points its users for help, news and error reports.
inline constexpr char kAuthorMailAddress[] = "support@pathwick.org";
inline constexpr char kAuthorBlogAddress[] = "https://pathwick.org/blog/";
inline constexpr char kOnlineHelpAddress[] = "https://pathwick.org/help/";

} // namespace pw::core
