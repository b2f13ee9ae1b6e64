#pragma once
// ExportList: the list of exported songs ("/Music/Tonvale" under the private data folder), in the
// menu panel.

#include "recording/ButtonRecord.h"
#include "recording/WavFileList.h"

class ExportList : public WavFileList {
  public:
    ExportList() : WavFileList("/Music/Tonvale", ButtonRecord::TYPE_EXPORT) {}
    ExportList(const ExportList&) = default;
};
