#include "platform/midi/MidiReader.h"

#include "platform/ByteOrder.h"
#include "platform/midi/MidiError.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tonvale::midi {

namespace {

constexpr int KEYS = 16 * 128; // channel x note number

std::string hexByte(unsigned b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(b >> 4) & 15] + digits[b & 15];
}

std::string chunkName(const std::uint8_t* id) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E)
            return hexByte(id[0]) + " " + hexByte(id[1]) + " " + hexByte(id[2]) + " " +
                   hexByte(id[3]);
        name += char(id[i]);
    }
    return "\"" + name + "\"";
}

// Data bytes of the system common and real-time messages some writers leave in files;
// -1 for the two undefined status bytes.
int systemMessageLength(std::uint8_t status) {
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    case 0xF4:
    case 0xF5:
        return -1;
    default:
        return 0; // 0xF6 and the real-time bytes 0xF8..0xFE
    }
}

class Parser {
  public:
    explicit Parser(std::span<const std::uint8_t> bytes)
        : data_(bytes.data()), size_(bytes.size()), open_(KEYS) {}

    MidiFile run() {
        std::size_t pos = readHeader();
        // A note takes at least six bytes (on and off with running status): no regrowth for
        // dense files, at most four times the file size for sparse ones.
        file_.notes.reserve(size_ / 6);
        // Only the tracks the header declares are read: whatever follows them (stray bytes, a
        // chunk cut short, extra track chunks) is not part of the song. A second header ends
        // the file too: some files hold two whole copies of themselves, and reading on would
        // sound every note twice.
        while (size_ - pos >= 8 && file_.tracks < file_.declaredTracks) {
            const std::uint8_t* id = data_ + pos;
            const std::uint32_t length = be32(pos + 4);
            const bool isTrack = std::memcmp(id, "MTrk", 4) == 0;
            if (std::memcmp(id, "MThd", 4) == 0)
                break;
            if (length > size_ - pos - 8) {
                track_ = isTrack ? file_.tracks + 1 : 0;
                fail((isTrack ? std::string("track chunk") : "chunk " + chunkName(id)) +
                         " length " + std::to_string(length) +
                         " reaches past the end of the file (" + std::to_string(size_) + " bytes)",
                     pos + 4);
            }
            if (isTrack) {
                track_ = ++file_.tracks;
                if (runStarts_.empty() || runStarts_.back() != file_.notes.size())
                    runStarts_.push_back(file_.notes.size());
                readTrack(pos + 8, pos + 8 + length);
                track_ = 0;
            }
            pos += 8 + std::size_t(length);
        }

        mergeTracks();
        file_.tempoMap = TempoMap(file_.division, std::move(tempos_));
        return std::move(file_);
    }

  private:
    struct OpenNotes {
        std::uint64_t generation = 0; // the list is empty unless this is the current track's
        std::int64_t head = -1;       // earliest sounding note (index into the note vector)
        std::int64_t tail = -1;       // latest sounding note
    };

    static bool byStart(const MidiNote& a, const MidiNote& b) { return a.startTick < b.startTick; }

    // Each track's notes are already in start order, so merging neighbouring runs pairwise
    // (std::merge takes the first run's note on ties) sorts stably in n log(tracks) steps.
    void mergeTracks() {
        runStarts_.push_back(file_.notes.size());
        if (runStarts_.size() <= 2)
            return;
        std::vector<MidiNote> buffer(file_.notes.size());
        std::vector<MidiNote>* from = &file_.notes;
        std::vector<MidiNote>* to = &buffer;
        while (runStarts_.size() > 2) {
            std::size_t kept = 0;
            for (std::size_t r = 0; r + 1 < runStarts_.size(); r += 2) {
                const std::size_t begin = runStarts_[r];
                const std::size_t middle = runStarts_[r + 1];
                const std::size_t end = r + 2 < runStarts_.size() ? runStarts_[r + 2] : middle;
                std::merge(
                    from->begin() + std::ptrdiff_t(begin), from->begin() + std::ptrdiff_t(middle),
                    from->begin() + std::ptrdiff_t(middle), from->begin() + std::ptrdiff_t(end),
                    to->begin() + std::ptrdiff_t(begin), byStart);
                runStarts_[kept++] = begin;
            }
            runStarts_[kept++] = runStarts_.back();
            runStarts_.resize(kept);
            std::swap(from, to);
        }
        if (from != &file_.notes)
            file_.notes.swap(buffer);
    }

    [[noreturn]] void fail(const std::string& what, std::size_t at) const {
        throw MidiError(what, at, track_);
    }

    std::uint32_t be32(std::size_t at) const { return bytes::loadBe32(data_ + at); }
    unsigned be16(std::size_t at) const { return bytes::loadBe16(data_ + at); }

    // Returns the offset of the first chunk after the header.
    std::size_t readHeader() {
        if (size_ < 8 || std::memcmp(data_, "MThd", 4) != 0)
            fail("not a Standard MIDI File: no \"MThd\" header", 0);
        const std::uint32_t length = be32(4);
        if (length < 6)
            fail("header chunk length " + std::to_string(length) + " is shorter than 6", 4);
        if (length > size_ - 8)
            fail("header chunk length " + std::to_string(length) +
                     " reaches past the end of the file (" + std::to_string(size_) + " bytes)",
                 4);
        file_.format = int(be16(8));
        if (file_.format > 2)
            fail("format " + std::to_string(file_.format) + " is not 0, 1 or 2", 8);
        file_.declaredTracks = int(be16(10));

        const unsigned division = be16(12);
        if (division & 0x8000) {
            const int frames = -int(std::int8_t(division >> 8));
            const int ticksPerFrame = int(division & 0xFF);
            if (frames != 24 && frames != 25 && frames != 29 && frames != 30)
                fail("SMPTE division of " + std::to_string(frames) +
                         " frames per second is not 24, 25, 29 or 30",
                     12);
            if (ticksPerFrame == 0)
                fail("SMPTE division with 0 ticks per frame", 12);
            file_.division = TimeDivision::smpte(frames, ticksPerFrame);
        } else {
            if (division == 0)
                fail("division of 0 ticks per quarter note", 12);
            file_.division = TimeDivision::metrical(int(division));
        }
        return 8 + std::size_t(length);
    }

    std::uint32_t readNumber(std::size_t& p, std::size_t end) const {
        const std::size_t start = p;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p >= end)
                fail("variable-length number cut short by the end of the track", start);
            const std::uint8_t b = data_[p++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        fail("variable-length number longer than four bytes", start);
    }

    // p: first data byte. Two data bytes, one for program change and channel pressure.
    void channelEvent(std::uint8_t status, std::size_t& p, std::size_t end, std::int64_t tick) {
        const std::size_t count = (status & 0xE0) == 0xC0 ? 1 : 2;
        if (end - p < count)
            fail("channel event " + hexByte(status) + " cut short by the end of the track", p);
        for (std::size_t i = 0; i < count; ++i)
            if (data_[p + i] & 0x80)
                fail("data byte " + hexByte(data_[p + i]) + " of channel event " + hexByte(status) +
                         " is above 127",
                     p + i);
        const int key = int(status & 0x0F) * 128 + data_[p];
        const std::uint8_t kind = status & 0xF0;
        const bool velocity = count == 2 && data_[p + 1] != 0;
        p += count;
        if (kind == 0x90 && velocity)
            noteOn(key, tick);
        else if (kind == 0x80 || kind == 0x90)
            noteOff(key, tick);
    }

    void noteOn(int key, std::int64_t tick) {
        const auto index = std::int64_t(file_.notes.size());
        file_.notes.push_back({tick, -1, key & 127, key >> 7});
        nextOpen_.push_back(-1);
        OpenNotes& list = open_[std::size_t(key)];
        if (list.generation != generation_ || list.head < 0) {
            list = {generation_, index, index};
        } else {
            nextOpen_[std::size_t(list.tail - trackFirst_)] = index;
            list.tail = index;
        }
    }

    // Notes of one key sound in start order, so the earliest one is also the one that started
    // before this tick if any did, or else one that started at this very tick.
    void noteOff(int key, std::int64_t tick) {
        OpenNotes& list = open_[std::size_t(key)];
        if (list.generation != generation_ || list.head < 0)
            return; // nothing sounding: a stray note-off
        MidiNote& note = file_.notes[std::size_t(list.head)];
        note.lengthTicks = tick - note.startTick;
        list.head = nextOpen_[std::size_t(list.head - trackFirst_)];
    }

    void readTrack(std::size_t p, std::size_t end) {
        ++generation_;
        trackFirst_ = std::int64_t(file_.notes.size());
        nextOpen_.clear();
        std::int64_t tick = trackOffset_;
        std::uint8_t status = 0; // running status; 0 until the first channel event

        while (p < end) {
            tick += readNumber(p, end);
            if (p >= end)
                fail("event cut short by the end of the track after its delta time", p);
            const std::uint8_t b = data_[p];
            if (b < 0x80) {
                if (status == 0)
                    fail("running status with no status byte before it", p);
                channelEvent(status, p, end, tick);
                continue;
            }
            const std::size_t at = p++;
            if (b < 0xF0) {
                status = b;
                channelEvent(b, p, end, tick);
            } else if (b == 0xFF) {
                if (p >= end)
                    fail("meta event cut short by the end of the track", at);
                const std::uint8_t type = data_[p++];
                const std::uint32_t length = readNumber(p, end);
                if (length > end - p)
                    fail("meta event length " + std::to_string(length) +
                             " reaches past the end of the track",
                         at);
                if (type == 0x2F)
                    break; // end of track: anything after it in the chunk is not music
                if (type == 0x51 && length >= 3) {
                    const std::uint32_t tempo = std::uint32_t(data_[p]) << 16 |
                                                std::uint32_t(data_[p + 1]) << 8 | data_[p + 2];
                    if (tempo == 0)
                        fail("tempo of 0 microseconds per quarter note", at);
                    tempos_.push_back({tick, tempo});
                }
                p += length;
            } else if (b == 0xF0 || b == 0xF7) {
                const std::uint32_t length = readNumber(p, end);
                if (length > end - p)
                    fail("system exclusive length " + std::to_string(length) +
                             " reaches past the end of the track",
                         at);
                p += length;
            } else {
                const int length = systemMessageLength(b);
                if (length < 0)
                    fail("undefined status byte " + hexByte(b), at);
                if (end - p < std::size_t(length))
                    fail("system message " + hexByte(b) + " cut short by the end of the track", at);
                p += std::size_t(length);
            }
        }

        for (auto i = std::size_t(trackFirst_); i < file_.notes.size(); ++i) {
            MidiNote& note = file_.notes[i];
            if (note.lengthTicks < 0)
                note.lengthTicks = tick - note.startTick;
        }
        if (file_.format == 2)
            trackOffset_ = tick;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    int track_ = 0; // 1-based track being read, 0 outside tracks
    MidiFile file_;
    std::vector<TempoMap::Change> tempos_;
    std::vector<OpenNotes> open_;
    std::vector<std::int64_t> nextOpen_; // per note of the current track: next sounding note
    std::vector<std::size_t> runStarts_; // where each track's notes begin (non-empty runs)
    std::uint64_t generation_ = 0;
    std::int64_t trackFirst_ = 0;  // index of the current track's first note
    std::int64_t trackOffset_ = 0; // format 2: where the next track starts
};

} // namespace

MidiFile MidiReader::read(std::span<const std::uint8_t> bytes) {
    return Parser(bytes).run();
}

MidiFile MidiReader::read(std::istream& in) {
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = std::size_t(in.gcount());
        if (bytes.size() + got > MAX_STREAM_BYTES)
            throw MidiError("file longer than " + std::to_string(MAX_STREAM_BYTES >> 20) + " MiB",
                            MAX_STREAM_BYTES, 0);
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (in.bad())
        throw MidiError("stream could not be read", bytes.size(), 0);
    return read(bytes);
}

} // namespace tonvale::midi
