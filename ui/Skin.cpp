#include "ui/Skin.h"

#include <cstdio>
#include <exception>

#include "base/FileBytes.h"
#include "ui/HighContrast.h"
#include "ui/SkinText.h"

namespace {

// Nesting limit for macros whose values name further skin strings; a skin
// whose strings refer to each other in a circle stops here.
constexpr int kMaxExpansionDepth = 8;

}  // namespace

LOGFONTW SystemMessageLogFont() {
    NONCLIENTMETRICSW metrics{};
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const bool vistaOrLater = GetVersionExW(&version) && version.dwMajorVersion >= 6;
#pragma GCC diagnostic pop
    // Before Vista the structure lacked its last member (iPaddedBorderWidth).
    metrics.cbSize = vistaOrLater ? sizeof(metrics) : sizeof(metrics) - sizeof(int);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        metrics = NONCLIENTMETRICSW{};
        lstrcpynW(metrics.lfMessageFont.lfFaceName, L"Tahoma", LF_FACESIZE);
        metrics.lfMessageFont.lfHeight = -11;
    }
    return metrics.lfMessageFont;
}

namespace {

template <typename T>
const T& ValueOf(const T& value) {
    return value;
}
Gdiplus::Font* ValueOf(const std::unique_ptr<Gdiplus::Font>& font) { return font.get(); }

void SetFound(bool* found, bool value) {
    if (found) *found = value;
}

// Looks the trimmed key up in a cache; sets found and value on a hit.
template <typename Map, typename Value>
bool FromCache(const Map& cache, const std::wstring& trimmed, bool* found, Value& value) {
    const auto it = cache.find(trimmed);
    if (it == cache.end()) return false;
    SetFound(found, true);
    value = ValueOf(it->second);
    return true;
}

}  // namespace

const wchar_t* XmlNodeText(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
    return L"";
}

CSkin& TheSkin() {
    // Never destroyed: at process exit GDI+ is already shut down, and
    // deleting fonts then is not safe. Start-up calls Reset before shutting
    // GDI+ down.
    static CSkin* const skin = new CSkin;
    return *skin;
}

std::wstring TrimSkinKey(const std::wstring& key) {
    const size_t first = key.find_first_not_of(L'/');
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = key.find_last_not_of(L'/');
    return key.substr(first, last - first + 1);
}

CSkin::~CSkin() { Reset(); }

void CSkin::Reset() {
    m_loaded = false;
    m_document.reset();
    m_colors.clear();
    m_strings.clear();
    m_integers.clear();
    m_fonts.clear();
}

bool CSkin::Load(HMODULE resources, const std::wstring& xmlPath) {
    Reset();
    m_resources = resources;
    std::string bytes;
    if (!ReadWholeFile(xmlPath, bytes)) return false;
    const pugi::xml_parse_result result =
        m_document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    m_loaded = static_cast<bool>(result);
    if (!m_loaded) m_document.reset();
    return m_loaded;
}

pugi::xml_node CSkin::Select(const wchar_t* section, const std::wstring& key) const {
    if (key.empty()) return pugi::xml_node();
    const std::wstring query = L"/ui/" + std::wstring(section) + L"/" + key;
    try {
        return m_document.select_node(query.c_str()).node();
    } catch (const std::exception&) {
        // A key that is no valid element path selects nothing.
        return pugi::xml_node();
    }
}

Gdiplus::ARGB CSkin::GetColor(const std::wstring& key, bool* found) {
    if (!m_loaded) {
        SetFound(found, false);
        return 0;
    }
    const std::wstring trimmed = TrimSkinKey(key);
    if (HighContrastOn()) {
        // The system's colours replace the skin's; the found flag still
        // tells whether the skin knows the key.
        const pugi::xml_node node = Select(L"colors", trimmed);
        SetFound(found, node && node.attribute(L"r") && node.attribute(L"g") && node.attribute(L"b"));
        const COLORREF system = GetSysColor(HighContrastColorIndex(trimmed));
        return Gdiplus::Color::MakeARGB(255, GetRValue(system), GetGValue(system), GetBValue(system));
    }
    if (Gdiplus::ARGB cached{}; FromCache(m_colors, trimmed, found, cached)) return cached;
    const pugi::xml_node node = Select(L"colors", trimmed);
    const pugi::xml_attribute r = node.attribute(L"r"), g = node.attribute(L"g"), b = node.attribute(L"b");
    if (!node || !r || !g || !b) {
        SetFound(found, false);
        return Gdiplus::Color::Black;
    }
    const pugi::xml_attribute a = node.attribute(L"a");
    const BYTE alpha = a ? static_cast<BYTE>(ParseDecimalLong(a.value())) : 255;
    const Gdiplus::ARGB color = Gdiplus::Color::MakeARGB(alpha, static_cast<BYTE>(ParseDecimalLong(r.value())),
                                                         static_cast<BYTE>(ParseDecimalLong(g.value())),
                                                         static_cast<BYTE>(ParseDecimalLong(b.value())));
    m_colors.emplace(trimmed, color);
    SetFound(found, true);
    return color;
}

Gdiplus::Font* CSkin::GetFont(const std::wstring& key, bool* found) {
    if (!m_loaded) {
        SetFound(found, false);
        return nullptr;
    }
    const std::wstring trimmed = TrimSkinKey(key);
    if (Gdiplus::Font* cached{}; FromCache(m_fonts, trimmed, found, cached)) return cached;
    const pugi::xml_node node = Select(L"fonts", trimmed);
    const pugi::xml_attribute size = node.attribute(L"size");
    if (!node || !size) {
        SetFound(found, false);
        return nullptr;
    }
    LOGFONTW logFont = SystemMessageLogFont();
    HDC screen = GetDC(nullptr);
    const long points = ParseDecimalLong(size.value());
    if (points != -1) logFont.lfHeight = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    logFont.lfWeight = ParseSkinFlag(node.attribute(L"bold").value()) ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = ParseSkinFlag(node.attribute(L"italic").value()) ? TRUE : FALSE;
    logFont.lfUnderline = ParseSkinFlag(node.attribute(L"underline").value()) ? TRUE : FALSE;
    logFont.lfStrikeOut = FALSE;
    std::unique_ptr<Gdiplus::Font> font(new Gdiplus::Font(screen, &logFont));
    ReleaseDC(nullptr, screen);
    if (!font || font->GetLastStatus() != Gdiplus::Ok || !font->IsAvailable()) {
        SetFound(found, false);
        return nullptr;
    }
    Gdiplus::Font* result = font.get();
    m_fonts.emplace(trimmed, std::move(font));
    SetFound(found, true);
    return result;
}

long CSkin::GetInteger(const std::wstring& key, bool* found) {
    if (!m_loaded) {
        SetFound(found, false);
        return 0;
    }
    const std::wstring trimmed = TrimSkinKey(key);
    if (long cached{}; FromCache(m_integers, trimmed, found, cached)) return cached;
    const pugi::xml_node node = Select(L"integers", trimmed);
    if (!node) {
        SetFound(found, false);
        return 0;
    }
    const long value = ParseDecimalLong(XmlNodeText(node));
    m_integers.emplace(trimmed, value);
    SetFound(found, true);
    return value;
}

std::wstring CSkin::GetIntegerText(const std::wstring& key, bool* found) {
    bool known = false;
    const long value = GetInteger(key, &known);
    SetFound(found, known);
    return known ? std::to_wstring(value) : std::wstring();
}

std::wstring CSkin::GetString(const std::wstring& key, bool* found) {
    if (!m_loaded) {
        SetFound(found, false);
        return std::wstring();
    }
    std::wstring value;
    const bool known = LookupString(TrimSkinKey(key), value);
    SetFound(found, known);
    return value;
}

bool CSkin::LookupString(const std::wstring& trimmed, std::wstring& value) {
    const auto key = std::make_pair(trimmed, m_expansionDepth);
    const auto cached = m_strings.find(key);
    if (cached != m_strings.end()) {
        value = cached->second;
        return true;
    }
    const pugi::xml_node node = Select(L"strings", trimmed);
    if (!node) {
        value.clear();
        return false;
    }
    value = Expand(XmlNodeText(node));
    m_strings.emplace(key, value);
    return true;
}

bool CSkin::LookupMacro(const std::wstring& name, std::wstring& value) {
    if (m_expansionDepth >= kMaxExpansionDepth) return false;
    if (LookupString(TrimSkinKey(name), value)) return true;
    bool found = false;
    const long number = GetInteger(name, &found);
    if (found) value = std::to_wstring(number);
    return found;
}

std::wstring CSkin::Expand(const std::wstring& text) {
    ++m_expansionDepth;
    std::wstring result =
        ExpandSkinText(text, [this](const std::wstring& name, std::wstring& value) { return LookupMacro(name, value); });
    --m_expansionDepth;
    return result;
}

std::wstring CSkin::LoadPlainResString(UINT id) const {
    if (!m_resources) return std::wstring();
    const wchar_t* text = nullptr;
    // With a zero buffer size the call hands out a pointer into the resource.
    const int length = LoadStringW(m_resources, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return std::wstring();
    return std::wstring(text, static_cast<size_t>(length));
}

std::wstring CSkin::LoadResString(UINT id) {
    const std::wstring text = LoadPlainResString(id);
    return text.empty() ? text : Expand(text);
}

std::unique_ptr<Gdiplus::Image> CSkin::LoadSkinImage(const std::wstring& relativePath) {
    const std::wstring folder = ModuleFolder(nullptr);
    if (folder.empty()) return nullptr;
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile((folder + relativePath).c_str()));
    if (!image || image->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return image;
}

COLORREF CSkin::ToColorRef(Gdiplus::ARGB argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}
