/*
 * Reads NumPy .npy arrays. ReadNpyHeader checks the magic string and version and reads the
 * header's length and text. It then parses the dict with THeaderParser and the type with
 * ReadDescr, and sets the element count and the data's offset. TNpyArray::ReadData then loads
 * Count elements of ItemSize bytes, and Bits, NumberAt, IntegerAt and Position decode one element
 * at a time. The header must therefore be read into Header before ReadData, and ReadData must
 * succeed before any element is asked for. Each error names the file byte where it was found.
 */
#include "npy.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

const char Magic[] = "\x93NUMPY";
// Caps every axis and the element count, so Count * ItemSize, at most 2^43 bytes for 8-byte items,
// cannot overflow uint64_t.
constexpr uint64_t MaxElements = uint64_t{1} << 40;  // far beyond any file the tools take
constexpr std::size_t ReadBlock = std::size_t{1} << 20;

// The header's dict literal, read left to right; every fault names the file byte it is at.
class THeaderParser {
public:
    // text is held by reference and must outlive the parser; offset is the file byte where text
    // starts, so the positions in errors are file bytes.
    THeaderParser(const std::string& text, uint64_t offset) : Text_(text), Offset_(offset) {}

    bool Parse(TNpyHeader& header, std::string& error);

private:
    // Error_ is set only by Parse, so Fail and everything that calls it may run only inside Parse.
    bool Fail(const std::string& why)
    {
        *Error_ = "byte " + std::to_string(Offset_ + Pos_) + ", in the header: " + why;
        return false;
    }
    void SkipSpace()
    {
        while (Pos_ < Text_.size() &&
               (Text_[Pos_] == ' ' || Text_[Pos_] == '\t' || Text_[Pos_] == '\n' || Text_[Pos_] == '\r'))
            ++Pos_;
    }
    // Whitespace is skipped whether or not c is found, so a failed Take still moves Pos_ to the
    // next real character, where a later error then points.
    bool Take(char c)
    {
        SkipSpace();
        if (Pos_ < Text_.size() && Text_[Pos_] == c) {
            ++Pos_;
            return true;
        }
        return false;
    }
    [[nodiscard]] bool Expect(char c) { return Take(c) || Fail(std::string("expected '") + c + "'"); }
    [[nodiscard]] bool String(std::string& out);
    [[nodiscard]] bool Bool(bool& out);
    [[nodiscard]] bool Shape(std::vector<uint64_t>& out);
    [[nodiscard]] bool Value(const std::string& key, TNpyHeader& header, unsigned& seen);

    const std::string& Text_;
    uint64_t Offset_;
    std::size_t Pos_ = 0;
    // Where the key being read starts, so Value can name a wrong or repeated key at its own byte.
    std::size_t KeyStart_ = 0;
    std::string* Error_ = nullptr;
};

bool THeaderParser::String(std::string& out)
{
    SkipSpace();
    if (Pos_ >= Text_.size() || (Text_[Pos_] != '\'' && Text_[Pos_] != '"'))
        return Fail("expected a quoted string");
    const char quote = Text_[Pos_++];
    // Either quote opens a string and the same one closes it. On a backslash Pos_ is still at the
    // string's first character, so the error is reported there.
    const std::size_t end = Text_.find(quote, Pos_);
    if (end == std::string::npos)
        return Fail("the string has no closing quote");
    out = Text_.substr(Pos_, end - Pos_);
    if (out.find('\\') != std::string::npos)
        return Fail("escapes in strings are not read");
    Pos_ = end + 1;
    return true;
}

bool THeaderParser::Bool(bool& out)
{
    SkipSpace();
    // Only the word is compared, not what follows it; the caller's test for ',' or '}' then checks
    // the next character.
    for (const auto& [word, value] : {std::pair{"True", true}, std::pair{"False", false}})
        if (Text_.compare(Pos_, std::strlen(word), word) == 0) {
            Pos_ += std::strlen(word);
            out = value;
            return true;
        }
    return Fail("'fortran_order' must be True or False");
}

// A tuple of whole numbers: "()", "(7,)", "(3, 4)"; Python 2's "3L" is read as 3.
bool THeaderParser::Shape(std::vector<uint64_t>& out)
{
    if (!Take('('))
        return Fail("'shape' must be a tuple");
    out.clear();
    // An empty tuple is a shape of no axes, which ReadNpyHeader counts as one element.
    if (Take(')'))
        return true;
    for (;;) {
        SkipSpace();
        uint64_t value = 0;
        const std::size_t start = Pos_;
        while (Pos_ < Text_.size() && Text_[Pos_] >= '0' && Text_[Pos_] <= '9') {
            const unsigned digit = static_cast<unsigned>(Text_[Pos_] - '0');
            // value > (MaxElements - digit) / 10 holds exactly when value * 10 + digit would pass
            // 2^40, so the test runs before the product is formed and value cannot overflow.
            if (value > (MaxElements - digit) / 10)
                return Fail("an axis of the shape is too long");
            value = value * 10 + digit;
            ++Pos_;
        }
        if (Pos_ == start)
            return Fail("expected an axis length, a whole number");
        if (Pos_ < Text_.size() && Text_[Pos_] == 'L')
            ++Pos_;
        out.push_back(value);
        if (Take(')')) {
            // "(7)" is no tuple in Python: one axis needs its comma.
            return out.size() > 1 || Fail("'shape' must be a tuple: one axis is written (N,)");
        }
        // After each axis comes ')' or ',' and then possibly ')', so "(3, 4)" and "(3, 4,)" are
        // both read.
        if (!Expect(','))
            return false;
        if (Take(')'))
            return true;
    }
}

bool THeaderParser::Value(const std::string& key, TNpyHeader& header, unsigned& seen)
{
    const char* const keys[] = {"descr", "fortran_order", "shape"};
    unsigned which = 0;
    while (which < 3 && key != keys[which])
        ++which;
    const std::size_t afterColon = Pos_;
    // Pos_ goes back to the key for the two errors about the key itself, then after the colon
    // again for the value. seen keeps one bit per key, 1, 2 and 4 in the order of keys, and Parse
    // checks them at the end.
    Pos_ = KeyStart_;
    if (which == 3)
        return Fail("unexpected key '" + key + "' (a header has 'descr', 'fortran_order' and 'shape')");
    if (seen & (1u << which))
        return Fail("'" + key + "' given twice");
    seen |= 1u << which;
    Pos_ = afterColon;
    if (which == 0) {
        SkipSpace();
        // A list here would be a structured type's fields; it is refused before String would
        // report a missing quote.
        if (Pos_ < Text_.size() && Text_[Pos_] == '[')
            return Fail("a record type: only arrays of plain numbers are read");
        return String(header.Descr);
    }
    if (which == 1)
        return Bool(header.FortranOrder);
    return Shape(header.Shape);
}

bool THeaderParser::Parse(TNpyHeader& header, std::string& error)
{
    Error_ = &error;
    if (!Expect('{'))
        return false;
    unsigned seen = 0;
    while (!Take('}')) {
        std::string key;
        SkipSpace();
        KeyStart_ = Pos_;
        if (!String(key) || !Expect(':') || !Value(key, header, seen))
            return false;
        // A trailing comma before '}' is allowed: the '}' is only looked at here, and the loop's
        // Take consumes it.
        if (!Take(',') && !(SkipSpace(), Pos_ < Text_.size() && Text_[Pos_] == '}'))
            return Fail("expected ',' or '}'");
    }
    // Only whitespace may follow the dict; NumPy pads the header with spaces and ends it with a
    // newline, and SkipSpace passes both.
    SkipSpace();
    if (Pos_ != Text_.size())
        return Fail("unexpected text after the dict");
    for (const auto& [bit, key] : {std::pair{1u, "descr"}, std::pair{2u, "fortran_order"}, std::pair{4u, "shape"}})
        if (!(seen & bit)) {
            // A missing key has no place of its own, so it is reported at the header text's first
            // byte.
            Pos_ = 0;
            return Fail(std::string("'") + key + "' is missing");
        }
    return true;
}

// "<i8", ">f4", "|u1": the byte order, the kind and the size.
std::string ReadDescr(TNpyHeader& header)
{
    // Returns why the type is refused, or empty after setting Kind, ItemSize and BigEndian. The
    // size is the digits after the kind: "<i8" is a little-endian 8-byte signed integer.
    const std::string& d = header.Descr;
    const std::string named = "type '" + d + "'";
    if (d.size() < 2 || (d[0] != '<' && d[0] != '>' && d[0] != '|'))
        return named + ": expected a byte order '<', '>' or '|' and a type";
    const char kind = d[1];
    int size = 0;
    // The loop stops once size passes 16, so a long run of digits cannot overflow; any non-digit
    // sets size to 0, which no kind accepts.
    for (std::size_t i = 2; i < d.size() && size <= 16; ++i) {
        if (d[i] < '0' || d[i] > '9') {
            size = 0;
            break;
        }
        size = size * 10 + (d[i] - '0');
    }
    if (kind == 'O')
        return named + " holds Python objects: only integers and floats are read";
    if (kind != 'i' && kind != 'u' && kind != 'f')
        return named + ": only integers (i1 to i8, u1 to u8) and floats (f4, f8) are read";
    const bool sizeOk = kind == 'f' ? size == 4 || size == 8 : size == 1 || size == 2 || size == 4 || size == 8;
    if (!sizeOk)
        return named + ": only integers (i1 to i8, u1 to u8) and floats (f4, f8) are read";
    // '|' means no byte order, which only single bytes may have: "|u1" is read, "|i4" is refused.
    if (d[0] == '|' && size != 1)
        return named + ": a type of " + std::to_string(size) + " bytes needs the byte order '<' or '>'";
    header.Kind = kind == 'i' ? TNpyKind::Signed : kind == 'u' ? TNpyKind::Unsigned : TNpyKind::Float;
    header.ItemSize = size;
    header.BigEndian = d[0] == '>';
    return {};
}

bool ReadBytes(std::istream& in, char* out, std::size_t size)
{
    // True only when all size bytes arrived.
    return static_cast<bool>(in.read(out, static_cast<std::streamsize>(size)));
}

}  // namespace

std::string TNpyHeader::ShapeText() const
{
    std::string text = "(";
    for (std::size_t a = 0; a < Shape.size(); ++a)
        text += (a ? ", " : "") + std::to_string(Shape[a]);
    return text + (Shape.size() == 1 ? ",)" : ")");
}

bool HasNpyMagic(const std::string& start)
{
    return start.compare(0, NpyMagicLength, Magic, NpyMagicLength) == 0;
}

bool ReadNpyHeader(std::istream& in, TNpyHeader& header, std::string& error)
{
    // header is reset first, so nothing from an earlier array survives a failure part way through.
    header = TNpyHeader{};
    std::string start(NpyMagicLength + 2, '\0');
    if (!ReadBytes(in, start.data(), start.size()) || !HasNpyMagic(start)) {
        error = "byte 0: not a NumPy file (no \\x93NUMPY at its start)";
        return false;
    }
    // Bytes 6 and 7 are the version. Version 1.0 has a 2-byte header length and 2.0 and 3.0 a
    // 4-byte one, both little-endian: the bytes 0x76 0x00 give 118.
    const unsigned major = static_cast<uint8_t>(start[6]), minor = static_cast<uint8_t>(start[7]);
    if (major < 1 || major > 3 || minor != 0) {
        error = "byte 6: version " + std::to_string(major) + "." + std::to_string(minor) +
                ": only 1.0, 2.0 and 3.0 are read";
        return false;
    }
    const std::size_t lengthBytes = major == 1 ? 2 : 4;
    uint8_t lengthField[4] = {};
    if (!ReadBytes(in, reinterpret_cast<char*>(lengthField), lengthBytes)) {
        error = "byte 8: the file ends inside the header's length";
        return false;
    }
    uint32_t length = 0;
    for (std::size_t b = 0; b < lengthBytes; ++b)
        length |= uint32_t{lengthField[b]} << (8 * b);
    // The header text starts at byte 10 for version 1 and at 12 for later ones; its length is
    // capped before the string is allocated.
    const uint64_t textStart = 8 + lengthBytes;
    if (length > MaxNpyHeaderLength) {
        error = "byte 8: a header of " + std::to_string(length) + " bytes; at most " +
                std::to_string(MaxNpyHeaderLength) + " are read";
        return false;
    }
    std::string text(length, '\0');
    if (!ReadBytes(in, text.data(), text.size())) {
        error = "byte " + std::to_string(textStart) + ": the file ends inside the header of " + std::to_string(length) +
                " bytes";
        return false;
    }
    if (!THeaderParser(text, textStart).Parse(header, error))
        return false;
    if (std::string why = ReadDescr(header); !why.empty()) {
        error = "header: " + why;
        return false;
    }
    // Count is the product of the axes, refused once it would pass MaxElements. A zero axis makes
    // it 0 and is kept out of the division, and an empty shape leaves it 1.
    header.Count = 1;
    for (const uint64_t axis : header.Shape) {
        if (axis != 0 && header.Count > MaxElements / axis) {
            error = "header: shape " + header.ShapeText() + " has too many elements";
            return false;
        }
        header.Count *= axis;
    }
    // DataOffset lets ReadData name the file byte where the data runs short.
    header.DataOffset = textStart + length;
    return true;
}

bool TNpyArray::ReadData(std::istream& in, std::string& error)
{
    const uint64_t size = Header.Count * static_cast<uint64_t>(Header.ItemSize);
    Data.clear();
    // In blocks, so that a header promising more than the file holds costs only what is there.
    while (Data.size() < size) {
        const std::size_t had = Data.size();
        // Data grows by at most ReadBlock, 1 MiB, per pass, and only after the previous block
        // arrived in full.
        const std::size_t block = static_cast<std::size_t>(std::min<uint64_t>(ReadBlock, size - had));
        Data.resize(had + block);
        in.read(reinterpret_cast<char*>(Data.data() + had), static_cast<std::streamsize>(block));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // Example: 10 elements of 8 bytes with 20 bytes present gives got 20 of an 80-byte block,
        // and the error names DataOffset + 20, after 2 of the 10 elements. Data is then emptied,
        // so no partial array is left.
        if (got < block) {
            const uint64_t total = had + got;
            error = "byte " + std::to_string(Header.DataOffset + total) + ": the file ends after " +
                    std::to_string(total / static_cast<uint64_t>(Header.ItemSize)) + " of the " +
                    std::to_string(Header.Count) + " elements of shape " + Header.ShapeText();
            Data.clear();
            return false;
        }
    }
    return true;
}

uint64_t TNpyArray::Bits(uint64_t i) const
{
    // Builds one element from its ItemSize bytes, taking them in reverse for big-endian: ">i2"
    // bytes 0x01 0x02 give 0x0102, "<i2" gives 0x0201. i must be below Count after a successful
    // ReadData.
    const std::size_t size = static_cast<std::size_t>(Header.ItemSize);
    const uint8_t* bytes = Data.data() + i * size;
    uint64_t bits = 0;
    for (std::size_t b = 0; b < size; ++b)
        bits |= uint64_t{bytes[Header.BigEndian ? size - 1 - b : b]} << (8 * b);
    return bits;
}

double TNpyArray::NumberAt(uint64_t i) const
{
    const uint64_t bits = Bits(i);
    // Floats are reinterpreted from their bits at their stored width of 4 or 8 bytes.
    if (Header.Kind == TNpyKind::Float)
        return Header.ItemSize == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits)))
                                    : std::bit_cast<double>(bits);
    if (Header.Kind == TNpyKind::Unsigned)
        return static_cast<double>(bits);
    int64_t value = 0;  // a signed element always is one
    return IntegerAt(i, value) ? static_cast<double>(value) : 0;
}

bool TNpyArray::IntegerAt(uint64_t i, int64_t& value) const
{
    const uint64_t bits = Bits(i);
    // A float element is refused, and value is left as it was.
    if (Header.Kind == TNpyKind::Float)
        return false;
    if (Header.Kind == TNpyKind::Unsigned) {
        // value holds the bits even when false is returned, so a caller can cast it back to show
        // the stored number.
        value = static_cast<int64_t>(bits);
        return bits <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    }
    const int shift = 64 - 8 * Header.ItemSize;  // sign-extends the stored width
    // Example: an i1 element 0xFF is shifted left by 56 and arithmetically back to -1; for 8-byte
    // items the shift is 0.
    value = static_cast<int64_t>(bits << shift) >> shift;
    return true;
}

uint64_t TNpyArray::Position(uint64_t row, uint64_t column) const
{
    // Needs two axes. With shape (3, 5), element (2, 1) is at 2 * 5 + 1 = 11 in C order and at 2 +
    // 1 * 3 = 5 in Fortran order.
    return Header.FortranOrder ? row + column * Header.Shape[0] : row * Header.Shape[1] + column;
}
