// SongNoteBuilder's export routine: the prepared song rendered off-line, one chord per frame,
// into a WAV file. The mixing itself is SongRenderer's, which `tonvale render` shares.
#include "song/SongNoteBuilder.h"

#include "keyboard/Marimba.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "recording/WavUtility.h"
#include "shell/Main.h"
#include "song/KeyboardBarSource.h"
#include "song/SongRenderer.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace {

// The file name is "<17-byte time stamp>_<title>_<instrument>.wav"; the longest instrument
// name is 12 bytes. 200 bytes of title keep it under the 255 bytes most file systems allow.
constexpr std::size_t MAX_TITLE_BYTES = 200;

bool refusedInFileName(unsigned char c) {
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return c < 0x20 || c == 0x7f;
    }
}

std::string songTitle(tonvale::scene::SceneObject* uiCanvas) {
    if (!uiCanvas || uiCanvas->childCount() <= 12)
        return {};
    const auto* text = uiCanvas->child(12).getComponent<tonvale::scene::Text>();
    return text ? text->text() : std::string();
}

} // namespace

std::string SongNoteBuilder::safeFileNamePart(const std::string& title) {
    std::string safe;
    for (const char ch : title)
        safe += refusedInFileName(static_cast<unsigned char>(ch)) ? '_' : ch;
    if (safe.size() > MAX_TITLE_BYTES) {
        std::size_t cut = MAX_TITLE_BYTES;
        // Never inside a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut;
        safe.resize(cut);
    }
    return safe;
}

void SongNoteBuilder::exportSong() {
    // The export screen covers everything, so a second export cannot start over a running
    // one; should it all the same, the newer one wins.
    if (isRoutineRunning(exportRoutine_))
        stopRoutine(exportRoutine_);
    exportRoutine_ = startRoutine(processExportSong());
}

void SongNoteBuilder::cancelExportSong() {
    if (exportRoutine_.valid())
        stopRoutine(exportRoutine_);
    exportRoutine_ = {};
}

tonvale::scene::Routine SongNoteBuilder::processExportSong() {
    // A song without notes has no last note to measure the buffer by: nothing to export, and
    // the screen waits at 0 for the user's cancel.
    if (noteList.empty())
        co_return;
    std::vector<Chord> exportNoteList = processNoteList(noteList, midiTempo, transpose);
    const std::int64_t last = timeToCount(midiTempo.microsecondsAt(noteList.back().startTick));
    std::optional<SongRenderer> renderer;
    try {
        renderer.emplace(SongRenderer::bufferLength(last, builderSpeed));
    } catch (const std::exception& e) {
        tonvale::files::debugLog(std::string("Tonvale: the export has no room: ") + e.what());
        failExport("there is not enough memory for it");
        co_return;
    }
    KeyboardBarSource bars;
    const std::size_t count = exportNoteList.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The speed and the roll setting are read at every chord: nothing can change them
        // behind the export screen, but nothing here relies on that.
        renderer->renderChord(exportNoteList[i], builderSpeed, Marimba::IsEnableRoll, bars);
        showExportPercent(int((i * 100 + 100) / count));
        co_await tonvale::scene::nextFrame();
    }

    std::optional<std::string> exportFilePath;
    try {
        const std::span<const float> datas = renderer->finish();
        const std::string& dataDir = tonvale::platform().dataDir;
        if (dataDir.empty())
            throw std::runtime_error("the private data folder is not set");
        WavUtility::FromMonoAudioClip(
            datas, EXPORT_WAV_SAMPLE_RATE, exportFilePath, true, "Tonvale", dataDir + "/Music",
            safeFileNamePart(songTitle(uiCanvas)) + "_" + Marimba::TypeName());
    } catch (const std::exception& e) {
        // The file is written through a temporary and a rename, so nothing half-written stays.
        tonvale::files::debugLog(std::string("Tonvale: the export could not be written: ") +
                                 e.what());
        failExport(e.what());
        co_return;
    }
    finishExport(*exportFilePath);
    co_await tonvale::scene::nextFrame();
}

void SongNoteBuilder::showExportPercent(int per) {
    if (Main* main = gameObject().getComponent<Main>())
        main->_on_exportPercent(per);
}

void SongNoteBuilder::failExport(const std::string& reason) {
    if (Main* main = gameObject().getComponent<Main>())
        main->_on_exportFailed(reason);
}

void SongNoteBuilder::finishExport(const std::string& exportFilePath) {
    if (Main* main = gameObject().getComponent<Main>())
        main->_on_exportSongSuccessful(exportFilePath);
}
