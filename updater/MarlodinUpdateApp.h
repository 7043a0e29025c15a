#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "quillet/QuilletApi.h"
#include "updater/CommandServer.h"
#include "updater/ProductConfig.h"
#include "updater/ProductPromotion.h"
#include "updater/QuilletOptions.h"

// Exit codes of tavrel.exe.
enum TavrelExit {
    kExitDone = 0,             // ended as the start-up rules say (with or without a window)
    kExitBadInstallation = 1,  // settings.xml could not be read
    kExitNoLibrary = 2,        // the update service library is missing or failed
};

// The updater's application object: its start-up routine decides from the
// command line, the registry and a running copy what to do, and shows the
// update window when an update runs.
class CMarlodinUpdateApp {
public:
    // Runs the start-up routine on the argument text; returns the exit code.
    int Run(const std::wstring& commandLine);

    const std::wstring& ProgramFolder() const { return m_programFolder; }
    const std::wstring& ProgramFileName() const { return m_programFileName; }
    const std::wstring& CommandLine() const { return m_commandLine; }
    const ProductConfig& Config() const { return m_config; }
    // Reads settings.xml again (the help command does).
    void ReloadConfig() { (void)ReadProductConfig(m_programFolder, m_config); }
    std::vector<NewProduct>& NewProducts() { return m_newProducts; }
    const std::wstring& PromotionText() const { return m_promotion.html; }
    const std::wstring& PromotionAction() const { return m_promotion.action; }
    CQuilletOptions& Options() { return m_options; }
    // The per-user key of the program's own framework settings, under the
    // company name QUILLET_FOLDER; none of the updater's values live there.
    const std::wstring& ProfileKey() const { return m_profileKey; }
    // The command-server step for a command line of this run.
    int RunCommandStep(const std::wstring& commandLine, std::vector<NewProduct>& products) const;

private:
    std::wstring m_programFolder;
    std::wstring m_programFileName;
    std::wstring m_commandLine;
    ProductConfig m_config;
    std::vector<NewProduct> m_newProducts;
    Promotion m_promotion;
    CQuilletOptions m_options;
    std::wstring m_profileKey;
};

// The update window of a running copy: a top-level window without owner
// whose title is the text; null when there is none.
HWND FindUpdateWindow(const std::wstring& title);
