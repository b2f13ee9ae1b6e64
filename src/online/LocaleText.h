#pragma once
// LocaleText: text operations of the user's locale, for the catalogue's search and name sorts:
// lower case and the culture-aware comparison that puts "apple" before "Banana" and "Élan"
// next to "Elan". Texts are UTF-8; ill-formed bytes count as U+FFFD. Main thread only.
//
// The locale's rules come from ICU, in the online module, opened on the first call. Without
// the module the operations are plain ones (LocaleTextPlain): ASCII case, byte order.

#include <string>
#include <string_view>

class LocaleText {
  public:
    // `s` in lower case by the locale's rules.
    static std::string toLower(std::string_view s);
    // `s` without white space (Unicode's) at either end.
    static std::string trim(std::string_view s);
    // < 0, 0 or > 0 as a sorts before, with or after b in the locale's collation.
    static int compare(std::string_view a, std::string_view b);
};
