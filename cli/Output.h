#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace banksift::cli {

// Standard output could not take what was written; what() is the system's reason.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reader of standard output went away (a closed pipe).
struct ClosedPipe {};

// A command's text, gathered into large pieces before each reaches the system.
class Output {
public:
    static constexpr std::size_t PieceSize = std::size_t{1} << 16;

    Output() { buffer_.reserve(PieceSize); }
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Throws WriteError or ClosedPipe, from here or from flush().
    void write(std::string_view text) {
        if (buffer_.size() + text.size() > PieceSize)
            flush();
        if (text.size() >= PieceSize)
            put(text);
        else
            buffer_.append(text);
    }

    // Hands everything written so far to the system.
    void flush() {
        if (!buffer_.empty())
            put(buffer_);
        buffer_.clear();
    }

protected:
    virtual void put(std::string_view text) = 0;

private:
    std::string buffer_;
};

// Text kept in memory, for tests.
class StringOutput : public Output {
public:
    const std::string& text() {
        flush();
        return text_;
    }

private:
    void put(std::string_view text) override { text_.append(text); }
    std::string text_;
};

} // namespace banksift::cli
