/*
 * Saves bytes by filling a temporary file beside the target and swapping it in last, so a failure
 * in an earlier step leaves the target untouched. The steps depend on their order: refuse a target
 * that must stay, write and flush, compare the size, copy the old permissions, then replace. A
 * failing step returns at once, and the TemporaryFile destructor deletes the partial file.
 */
#include "PresetFileWriter.h"

#include <filesystem>

namespace
{
const juce::String temporarySuffix (".part");
constexpr size_t outputBufferBytes = 16384;

std::filesystem::path pathOf (const juce::File& file)
{
    // toStdString gives UTF-8. On Windows a path built from a plain std::string is read in the
    // system's code page, so a name such as "Café" could miss its file.
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

juce::Result because (const juce::String& reason, const juce::Result& detail = juce::Result::ok())
{
    return juce::Result::fail (detail.failed() && detail.getErrorMessage().isNotEmpty()
                                   ? reason + " (" + detail.getErrorMessage() + ")"
                                   : reason);
}
} // namespace

juce::Result PresetFileWriter::write (const juce::File& target, const juce::MemoryBlock& bytes)
{
    // A folder in the target's place is never replaced, not even an empty one.
    if (target.isDirectory())
        return because ("a folder of that name is in the way");

    // Renaming over a file needs no right to write it; such a file stays.
    const bool replacing = target.existsAsFile();

    if (replacing && ! target.hasWriteAccess())
        return because ("the file is read-only");

    const auto parent = target.getParentDirectory();
    const juce::TemporaryFile temporary (target, parent.getNonexistentChildFile ("." + target.getFileName(), temporarySuffix, false));

    {
        // The enclosing braces close this stream before the size is read and the file is moved;
        // Windows may refuse to replace a file that is still open.
        juce::FileOutputStream out (temporary.getFile(), outputBufferBytes);

        if (! out.openedOk())
            return because ("no file can be written in the folder " + parent.getFullPathName(), out.getStatus());

        if (bytes.getSize() > 0 && ! out.write (bytes.getData(), bytes.getSize()))
            return because ("writing the file failed", out.getStatus());

        // A 5000-byte preset fits in the 16384-byte buffer and reaches the disk only here, so a
        // disk error may first show in the status read after this call.
        out.flush();

        if (out.getStatus().failed())
            return because ("writing the file failed", out.getStatus());
    }

    // A short write leaves no error status; the size tells.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (bytes.getSize()))
        return because ("the file was not written whole (the disk may be full)");

    if (replacing)
    {
        std::error_code error;
        const auto permissions = std::filesystem::status (pathOf (target), error).permissions();

        if (! error)
            std::filesystem::permissions (pathOf (temporary.getFile()), permissions, error);

        if (error)
            return because ("the file's permissions could not be kept", juce::Result::fail (error.message()));
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return because ("the old file could not be replaced");

    return juce::Result::ok();
}
