#pragma once

// For tests of the libraries' callback boundaries (hooks, window
// procedures): the messages of the errors the application is given to
// report while a recorder lives, which holds the application's OnException
// meanwhile.

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "gui/application.h"

namespace controls::common {

class TErrorRecorder {
  public:
    TErrorRecorder() : saved_(std::move(gui::Application->OnException)) {
        gui::Application->OnException = [this](runtime::TObject*, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages_.push_back(e.what());
            } catch (...) {
                messages_.push_back("(not a standard exception)");
            }
        };
    }
    ~TErrorRecorder() { gui::Application->OnException = std::move(saved_); }
    TErrorRecorder(const TErrorRecorder&) = delete;
    TErrorRecorder& operator=(const TErrorRecorder&) = delete;

    const std::vector<std::string>& Messages() const { return messages_; }

  private:
    gui::TExceptionHandler saved_;
    std::vector<std::string> messages_;
};

}  // namespace controls::common
