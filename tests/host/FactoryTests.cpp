// The bundle's VST3 factory, read straight through the VST3 interfaces the
// way a host's scanner does: identity, class ids, categories and versions.
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

namespace
{
// Owns the loaded library for one test. Loading goes dlopen, ModuleEntry, then GetPluginFactory,
// and the destructor undoes it in reverse. A step that fails leaves its field null or false, so
// the test can assert on each stage and the destructor skips what never happened.
struct Module
{
    Module()
    {
        const auto so = juce::File (BRAKMORA_BUILT_BUNDLE).getChildFile ("Contents/x86_64-linux/Brakmora.so");
        // RTLD_NOW resolves the symbols at once, so a missing function shows up as a null handle
        // here and not as a crash at a later call.
        handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*)();
        if (auto* entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
        if (auto* get = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")))
            factory = get();
    }

    ~Module()
    {
        // The factory's code lives in the library, so its reference must go before ModuleExit and
        // dlclose; a release after unloading would jump into unmapped memory.
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};

std::string cidOf (const Steinberg::TUID cid)
{
    std::string hex;
    // The cast keeps a byte such as 0xab from being taken as a negative char, and the padding
    // keeps 0x01 as "01", so the result has 32 digits.
    for (int i = 0; i < 16; ++i)
        hex += juce::String::toHexString (static_cast<juce::uint8> (cid[i])).paddedLeft ('0', 2).toStdString();
    return hex;
}
} // namespace

TEST (Factory, DeclaresTheMakerAndBothClasses)
{
    Module module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Zelvaro");
    EXPECT_STREQ (info.url, "https://www.zelvaro.com");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful query adds a reference of its own, which the release at the end of the test
    // gives back.
    ASSERT_EQ (module.factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);

    // Class ids in JUCE's scheme: a fixed prefix, then 'Manu' and 'b4rq'.
    const struct
    {
        const char* category;
        const char* cid;
    } expected[] = {
        { "Audio Module Class", "abcdef019182faeb4d616e7562347271" },
        { "Component Controller Class", "abcdef011234abcd4d616e7562347271" },
    };

    // Asserted before the loop because both the class index and the expected table run over
    // exactly two entries, and their order counts.
    ASSERT_EQ (module.factory->countClasses(), 2);
    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 c;
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.category, expected[i].category);
        EXPECT_EQ (cidOf (c.cid), expected[i].cid);
        EXPECT_STREQ (c.name, "Brakmora");
        EXPECT_EQ (c.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (c.classFlags, 0u);
        EXPECT_STREQ (c.subCategories, "Fx");
        EXPECT_STREQ (c.vendor, "Zelvaro");
        EXPECT_STREQ (c.version, "2.2");
        // The SDK bundled with the JUCE this is built with.
        EXPECT_STREQ (c.sdkVersion, "VST 3.7.2");
    }
    factory2->release();
}
