#include "platform/file_chooser.hpp"

// clang-format off
#include <windows.h>
#include <shobjidl.h>
// clang-format on

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/com.hpp"
#include "platform/win32/main_thread.hpp"

namespace kelvra::platform {
namespace {

// Only the UI thread touches it.
bool dialog_open = false;

// The window the dialog belongs to: the program's one visible top-level window.
HWND owner_window() {
  HWND active = GetActiveWindow();
  return active ? active : GetForegroundWindow();
}

app::ChooserAnswer ask(const app::FileDialog& request) {
  const bool save = request.kind == app::FileDialog::Kind::kSave;
  ComPtr<IFileDialog> dialog;
  const HRESULT made = CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                        CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                        reinterpret_cast<void**>(dialog.GetAddressOf()));
  if (FAILED(made)) return text::Error{"the file dialog could not be opened"};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  options |= save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
  dialog->SetOptions(options);
  const std::wstring title = to_wide(request.title);
  dialog->SetTitle(title.c_str());

  std::vector<std::wstring> names;
  std::vector<std::wstring> patterns;
  for (const app::FileType& type : request.types) {
    patterns.push_back(to_wide("*." + type.extension));
    names.push_back(to_wide(type.label + " (*." + type.extension + ")"));
  }
  std::vector<COMDLG_FILTERSPEC> specs;
  for (std::size_t i = 0; i < names.size(); ++i)
    specs.push_back({names[i].c_str(), patterns[i].c_str()});
  if (!specs.empty()) dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  if (save) {
    const std::wstring name = to_wide(request.suggested_name);
    dialog->SetFileName(name.c_str());
  }

  const HRESULT shown = dialog->Show(owner_window());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return app::Cancelled{};
  if (FAILED(shown)) return text::Error{"the file dialog failed"};
  ComPtr<IShellItem> item;
  LPWSTR raw = nullptr;
  if (FAILED(dialog->GetResult(&item)) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &raw)))
    return text::Error{"the chosen file is not on this computer"};
  const CoString path(raw);
  app::ChosenFile chosen{std::filesystem::path(path.get()), std::nullopt};
  UINT index = 0;  // one-based
  if (SUCCEEDED(dialog->GetFileTypeIndex(&index)) && index >= 1 && index <= specs.size())
    chosen.type = index - 1;
  return chosen;
}

void show(const app::FileDialog& request, std::function<void(app::ChooserAnswer)> done) {
  if (dialog_open) return done(text::Error{"a file dialog is open already"});
  dialog_open = true;
  // The dialog runs a modal loop of its own: not inside the runtime's message event, which
  // must return first.
  post_to_main([request, done = std::move(done)] {
    app::ChooserAnswer answer = text::Error{"the file dialog failed"};
    try {
      answer = ask(request);
    } catch (...) {
    }
    dialog_open = false;
    done(std::move(answer));
  });
}

}  // namespace

app::FileChooser desktop_file_chooser() {
  return [](const app::FileDialog& request, std::function<void(app::ChooserAnswer)> done) {
    show(request, std::move(done));
  };
}

}  // namespace kelvra::platform
