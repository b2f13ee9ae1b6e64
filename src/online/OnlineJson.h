#pragma once
// OnlineJson: reads the bodies the content server sends (the catalogue's page count and pages,
// the more-apps list) into their records. Bodies are outside input: anything at all may arrive,
// and every reader either gives a record or says why not, without throwing anything but
// OnlineJson::Malformed.
//
// A JSON body is read like a record filler reads it: keys are looked up by field name, other
// keys are ignored, an absent key or a null leaves the field's default. A body that is empty
// (or only white space) or the JSON null gives no record. A body that is not JSON, or whose
// shape disagrees with the record (the top level not an object, "list" not an array, an entry
// not an object, "i" not a whole number in 32 bits, a text field not a string) is malformed.

#include "online/OtherAppList.h"
#include "online/WorldSongList.h"

#include <optional>
#include <stdexcept>
#include <string_view>

class OnlineJson {
  public:
    struct Malformed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // The check-in's page count: a whole number in decimal, with optional white space around
    // it and an optional sign, within 32 bits. Anything else gives none.
    static std::optional<int> readPageCount(std::string_view body);
    // One page of the catalogue; none for an empty body or null. Throws Malformed.
    static std::optional<WorldSongList> readWorldSongList(std::string_view body);
    // The more-apps list; none for an empty body or null. Throws Malformed.
    static std::optional<OtherAppList> readOtherAppList(std::string_view body);
};
