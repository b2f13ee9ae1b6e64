#pragma once
// RecordList: the list of recordings ("/Records" under the private data folder), in the menu panel.

#include "recording/ButtonRecord.h"
#include "recording/WavFileList.h"

class RecordList : public WavFileList {
  public:
    RecordList() : WavFileList("/Records", ButtonRecord::TYPE_RECORD) {}
    RecordList(const RecordList&) = default;
};
