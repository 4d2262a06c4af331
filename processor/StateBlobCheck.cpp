/*
 * Walks the bytes of a saved state by hand before JUCE parses them, and tests whether a parsed
 * tree would come through another save unchanged. A cursor moves over the data and lowers its
 * count of remaining bytes as it goes; its readers recurse through children and arrays and hand
 * the first failure straight up. The second test saves the tree to memory, puts those bytes
 * through the first test, and only then lets JUCE read them back for comparison.
 */
#include "StateBlobCheck.h"

#include <cstdint>
#include <cstring>

namespace brakmora
{

namespace
{
    // Markers of JUCE's var stream format.
    enum : std::uint8_t
    {
        varInt = 1,
        varBoolTrue = 2,
        varBoolFalse = 3,
        varDouble = 4,
        varString = 5,
        varInt64 = 6,
        varArray = 7,
        varBinary = 8
    };

    // Bounds the recursion and with it the stack: trees and arrays are accepted at depths 0 to 63
    // and refused from 64 on.
    constexpr int maxDepth = 64;

    class Cursor
    {
    public:
        Cursor (const void* data, std::size_t size) : p (static_cast<const std::uint8_t*> (data)), remaining (size) {}

        bool skip (std::size_t n)
        {
            // Compared before moving, so p never passes the end and a refused skip leaves the
            // cursor where it was.
            if (n > remaining)
                return false;
            p += n;
            remaining -= n;
            return true;
        }

        bool byte (std::uint8_t& b)
        {
            if (remaining == 0)
                return false;
            b = *p;
            return skip (1);
        }

        /** A zero-terminated string; nonEmpty asks for at least one character. */
        bool string (bool nonEmpty)
        {
            // The search stops at the last remaining byte, so a string without its terminator
            // gives null instead of reading on.
            const auto* end = static_cast<const std::uint8_t*> (std::memchr (p, 0, remaining));
            if (end == nullptr || (nonEmpty && end == p))
                return false;
            return skip (static_cast<std::size_t> (end - p) + 1);
        }

        /** OutputStream::writeCompressedInt's format; counts must be positive
            or zero and no larger than the bytes left, since every counted item
            takes at least one byte.
        */
        bool count (std::size_t& n)
        {
            std::uint8_t sizeByte = 0;
            if (! byte (sizeByte))
                return false;
            if (sizeByte == 0)
            {
                n = 0;
                return true;
            }
            // The low seven bits say how many value bytes follow, lowest byte first, and the top
            // bit marks a negative number. The bytes 02 2C 01 give 0x2C + 0x01 * 256 = 300.
            const int numBytes = sizeByte & 0x7f;
            if (numBytes > 4 || (sizeByte & 0x80) != 0 || remaining < static_cast<std::size_t> (numBytes))
                return false;
            std::uint32_t value = 0;
            for (int i = 0; i < numBytes; ++i)
                value |= static_cast<std::uint32_t> (p[i]) << (8 * i);
            skip (static_cast<std::size_t> (numBytes));
            // Four bytes can spell more than a signed 32-bit int holds. The other limit counts the
            // bytes after the number, as skip() has already taken its own.
            if (value > 0x7fffffffu || value > remaining)
                return false;
            n = value;
            return true;
        }

        bool var (int depth)
        {
            std::size_t numBytes = 0;
            if (! count (numBytes))
                return false;
            // A size of zero is an empty value, which has no marker byte.
            if (numBytes == 0)
                return true;

            std::uint8_t marker = 0;
            if (! byte (marker))
                return false;

            // The size includes the marker: an int is 1 + 4 = 5 bytes, a double 1 + 8 = 9, and a
            // bool is its marker alone.
            switch (marker)
            {
                case varInt: return numBytes == 5 && skip (4);
                case varInt64:
                case varDouble: return numBytes == 9 && skip (8);
                case varBoolTrue:
                case varBoolFalse: return numBytes == 1;
                case varArray:
                {
                    if (depth >= maxDepth)
                        return false;
                    std::size_t items = 0;
                    if (! count (items))
                        return false;
                    for (std::size_t i = 0; i < items; ++i)
                        if (! var (depth + 1))
                            return false;
                    return true;
                }
                // Nothing inside these is interpreted, and an unknown marker is passed over by its
                // size. That size is at least 1 here, so the subtraction cannot wrap.
                case varString:
                case varBinary:
                default: return skip (numBytes - 1);
            }
        }

        bool tree (int depth)
        {
            if (depth >= maxDepth || ! string (true))
                return false;

            std::size_t numProperties = 0;
            if (! count (numProperties))
                return false;
            // Values start at the depth of their tree, so arrays inside a deep tree share its
            // limit.
            for (std::size_t i = 0; i < numProperties; ++i)
                if (! string (true) || ! var (depth))
                    return false;

            std::size_t numChildren = 0;
            if (! count (numChildren))
                return false;
            for (std::size_t i = 0; i < numChildren; ++i)
                if (! tree (depth + 1))
                    return false;
            return true;
        }

        bool atEnd() const noexcept { return remaining == 0; }

    private:
        const std::uint8_t* p;
        std::size_t remaining;
    };
} // namespace

bool isWellFormedStateBlob (const void* data, std::size_t size) noexcept
{
    if (data == nullptr || size == 0)
        return false;

    // The shortest accepted blob has four bytes, such as 41 00 00 00: the name "A" with its
    // terminator, no properties and no children.
    Cursor cursor (data, size);
    return cursor.tree (0) && cursor.atEnd();
}

namespace
{
    bool sameShape (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        // Equal counts come first, so the indices of the loops below are valid in both trees.
        // Names are compared by position, so another order is another shape.
        if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
            || a.getNumChildren() != b.getNumChildren())
            return false;

        for (int i = 0; i < a.getNumProperties(); ++i)
            if (a.getPropertyName (i) != b.getPropertyName (i))
                return false;

        for (int i = 0; i < a.getNumChildren(); ++i)
            if (! sameShape (a.getChild (i), b.getChild (i)))
                return false;

        return true;
    }

    juce::MemoryBlock blobOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        {
            // The stream trims the block to the written length when it is destroyed, so it has to
            // go before the block is returned.
            juce::MemoryOutputStream out (block, false);
            tree.writeToStream (out);
        }
        return block;
    }
} // namespace

bool survivesItsOwnSave (const juce::ValueTree& tree)
{
    const auto saved = blobOf (tree);

    // Checked like any blob before it is read: a name that is not valid UTF-8
    // is written with the wrong length, which can leave the bytes unreadable.
    if (! isWellFormedStateBlob (saved.getData(), saved.getSize()))
        return false;

    const auto reread = juce::ValueTree::readFromData (saved.getData(), saved.getSize());

    // Names and structure as they were, and values that save to the same
    // bytes again (compared as bytes, so that a NaN equals itself).
    return sameShape (tree, reread) && blobOf (reread) == saved;
}

} // namespace brakmora
