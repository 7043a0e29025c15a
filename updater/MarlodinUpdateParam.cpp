#include "updater/MarlodinUpdateParam.h"

namespace {
CCaptionFrame::Pictures UpdateWindowPictures() {
    CCaptionFrame::Pictures pictures;
    pictures.gradient = L"./images/topbar_gradient.png";
    const wchar_t* const suffixes[] = {L".png", L"_mo.png", L"_md.png"};
    for (int i = 0; i < 3; ++i) {
        pictures.close[i] = std::wstring(L"./images/close") + suffixes[i];
        pictures.minimize[i] = std::wstring(L"./images/min") + suffixes[i];
    }
    return pictures;
}
}  // namespace

CMarlodinUpdateParam::CMarlodinUpdateParam()
    : m_brush(CreateSolidBrush(RGB(0xF5, 0xF5, 0xF5))), m_frame(UpdateWindowPictures(), 7.0f) {}

CMarlodinUpdateParam::~CMarlodinUpdateParam() = default;

bool CMarlodinUpdateParam::BindLibrary(const std::wstring& folder) {
    if (!m_library.Load(folder + L"\\" + CMarlodinWrapper::kLibraryName)) return false;
    if (m_library.Create() != 0) {
        m_library.Unload();
        return false;
    }
    return true;
}

void CMarlodinUpdateParam::AddLogo(HWND dialog, int id, const std::wstring& path) {
    auto logo = std::make_unique<CGdiPlusLogo>(path, kBackground);
    logo->Attach(GetDlgItem(dialog, id));
    m_logos[id] = std::move(logo);
}

bool CMarlodinUpdateParam::DrawItem(const DRAWITEMSTRUCT& item) {
    const auto found = m_logos.find(static_cast<int>(item.CtlID));
    if (found == m_logos.end()) return false;
    found->second->Draw(item);
    return true;
}

