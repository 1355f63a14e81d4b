#pragma once
// Line reading for the HEX parser over an already-open text: the parser never opens or closes it.
#include <cstddef>
#include <string>
#include <utility>

class TextSource {
public:
    virtual ~TextSource() = default;

    // True once a read has run into the end of the text; a fresh source is never at its end.
    bool atEnd() const { return ended_; }

    // Reads one line of at most maxChars characters and keeps its line feed; a longer line is cut
    // and its remainder comes with the next read. CR LF arrives as a single LF, as a text-mode
    // stream delivers it. At the end of the text the line is empty.
    std::string readLine(std::size_t maxChars);

protected:
    // The next byte (0..255), or -1 at the end of the text.
    virtual int get() = 0;
    // The next byte without consuming it, or -1 at the end of the text.
    virtual int peek() = 0;

private:
    bool ended_ = false;
};

// A text held in memory; the source keeps its own copy.
class MemoryTextSource : public TextSource {
public:
    explicit MemoryTextSource(std::string text) : text_(std::move(text)) {}

protected:
    int get() override;
    int peek() override;

private:
    std::string text_;
    std::size_t pos_ = 0;
};
