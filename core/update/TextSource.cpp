#include "core/update/TextSource.h"

std::string TextSource::readLine(std::size_t maxChars)
{
    std::string line;
    while (line.size() < maxChars) {
        int c = get();
        if (c < 0) {
            ended_ = true;
            return line;
        }
        // Text-mode translation happens before the characters are counted.
        if (c == '\r' && peek() == '\n')
            c = get();
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return line;
    }
    // A line that fills the read and ends exactly with the text leaves nothing more to read.
    if (peek() < 0)
        ended_ = true;
    return line;
}

int MemoryTextSource::get()
{
    if (pos_ >= text_.size())
        return -1;
    return static_cast<unsigned char>(text_[pos_++]);
}

int MemoryTextSource::peek()
{
    if (pos_ >= text_.size())
        return -1;
    return static_cast<unsigned char>(text_[pos_]);
}
