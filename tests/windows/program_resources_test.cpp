// What Explorer and the system read from norvane-cli.exe, read back from the
// built file through the resource and version APIs: the manifest, the
// version and the icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "norvane/version.h"
#include "platform/windows/system.h"
#include "support/programs.h"

namespace norvane {
namespace {

// The program loaded as data, its resources readable, freed when it goes.
class ProgramResources : public ::testing::Test {
protected:
    HMODULE program = ::LoadLibraryExW(windows::Wide(test::kCliPath).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~ProgramResources() override {
        if (program != nullptr) ::FreeLibrary(program);
    }
    std::string Resource(const wchar_t* type, int id) const {
        const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) return {};
        const HGLOBAL loaded = ::LoadResource(program, found);
        return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(program, found));
    }
};

TEST_F(ProgramResources, TheManifestAsksForLongNamesAndNamesTheSystems) {
    // A null module would make FindResourceW search the running test program instead, so the
    // manifest read could be the wrong one.
    ASSERT_NE(program, nullptr);
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST, the process's own
    ASSERT_FALSE(manifest.empty());
    for (const char* part : {
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
             "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
             "level=\"asInvoker\"",
         })
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST_F(ProgramResources, TheVersionIsTheProjects) {
    const std::wstring path = windows::Wide(test::kCliPath);
    DWORD ignored = 0;
    std::string block(::GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(NORVANE_VERSION_MAJOR << 16 | NORVANE_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(NORVANE_VERSION_PATCH << 16));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!::VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
            return std::string();
        return windows::Narrow(std::wstring(value, length - 1));
    };
    EXPECT_EQ(text(L"FileVersion"), NORVANE_VERSION);
    EXPECT_EQ(text(L"ProductVersion"), NORVANE_VERSION);
    EXPECT_EQ(text(L"ProductName"), "NORVANE");
    EXPECT_EQ(text(L"OriginalFilename"), "norvane-cli.exe");
    EXPECT_EQ(text(L"FileDescription"), "NORVANE command-line tool");
}

// The icon group: a directory of pictures, each with its width (0 for 256).
TEST_F(ProgramResources, TheIconHasTheSizesExplorerShows) {
    const std::string group = Resource(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(group.data());
    const std::size_t count = bytes[4] | (bytes[5] << 8);
    // The exact size also keeps the loop's indexes inside the group: 4 entries need 62 bytes.
    ASSERT_EQ(group.size(), 6 + 14 * count);  // the header, then 14 bytes an entry
    std::set<int> widths;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char width = bytes[6 + 14 * i];
        widths.insert(width == 0 ? 256 : width);
        // An entry's last two bytes are its picture's resource id, low byte first; for entry 1, at
        // offset 20, they are bytes 32 and 33.
        const int id = bytes[6 + 14 * i + 12] | (bytes[6 + 14 * i + 13] << 8);
        EXPECT_FALSE(Resource(MAKEINTRESOURCEW(3), id).empty()) << "picture " << id;  // RT_ICON
    }
    for (int width : {16, 32, 48, 256})
        EXPECT_EQ(widths.count(width), 1u) << width;
}

}  // namespace
}  // namespace norvane
