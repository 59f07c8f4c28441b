#pragma once

// What the viewer's window tests share: a shown form, read from a layout,
// that holds a viewer named "View", and files written to the temporary
// folder for pages and pictures to load.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "controls/html/htmlview_win.h"
#include "gui/forms.h"
#include "gui/layout.h"
#include "gui/testing.h"

namespace html::testing {

// Writes the bytes to a file of that name in the temporary folder and
// answers its path.
inline std::string TempFile(const std::string& name, const std::string& bytes) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

class ViewerFormTest : public ::testing::Test {
  protected:
    explicit ViewerFormTest(const char* layout) : layout_(layout) {}

    static void SetUpTestSuite() {
        gui::testing::EnsureGui();
        static bool registered = false;
        if (!registered) RegisterHtmlViewClasses();
        registered = true;
    }
    void SetUp() override {
        form_ = &gui::NewForm<gui::TForm>(*gui::Application);
        gui::ReadLayout(*form_, layout_);
        view_ = static_cast<ThtmlView*>(form_->FindComponent("View"));
        ASSERT_NE(view_, nullptr);
        BeforeShow();
        form_->Show();
        gui::testing::Pump();
    }
    void TearDown() override {
        delete form_;
        gui::testing::Pump();
    }
    // Handlers and clocks a suite gives the viewer before it shows.
    virtual void BeforeShow() {}

    gui::TForm* form_ = nullptr;
    ThtmlView* view_ = nullptr;

  private:
    const char* layout_;
};

}  // namespace html::testing
