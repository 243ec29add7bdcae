/*
 * Run builds the program in a fixed order. It opens the X display, then the settings folder and
 * the single-instance lock, then the plug-in and the audio host, then the SettingsApplier, whose
 * start callback is AudioHost::Start, and finally the main window, whose menu actions run the
 * modal dialogs. The event loop starts audio on its first idle job. On each wake it ticks the
 * plug-in and passes any audio-server loss to the settings. After the loop, the audio is stopped
 * on a worker within kAudioTeardownLimit. If that limit is exceeded, the process ends with _Exit
 * and the plug-in is never destroyed.
 */
#include "framework/app/iplug_app_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/app/app_idle.h"
#include "framework/app/audio_host.h"
#include "framework/app/iplug_app.h"
#include "framework/app/main_window.h"
#include "framework/app/preferences_dialog.h"
#include "framework/app/settings_applier.h"
#include "framework/app/single_instance.h"
#include "framework/app/teardown.h"
#include "framework/platform/x11_system.h"

namespace iplug {

namespace {

DeviceCatalog SystemCatalog(const std::string& programName) {
  DeviceCatalog catalog;
  // Each lambda captures programName by value, so the catalog does not depend on the caller's
  // string.
  catalog.driverTypes = [] { return AudioHost::AvailableDriverTypes(); };
  catalog.audioDevices = [](const std::string& driver) { return AudioHost::ListDevices(driver); };
  catalog.midiInputs = [programName](const std::string& driver) {
    return AudioHost::ListMidiInputs(driver, programName);
  };
  catalog.midiOutputs = [programName](const std::string& driver) {
    return AudioHost::ListMidiOutputs(driver, programName);
  };
  catalog.serverFormat = [programName](const std::string& driver) {
    return AudioHost::ServerFormatOf(driver, programName);
  };
  return catalog;
}

std::vector<std::string> AboutLines(const Plugin& plug, const std::string& programName) {
  const Config& config = plug.GetConfig();
  return {config.pluginName + " " + VersionString(config.vendorVersion), config.mfrName,
          "Standalone program " + programName};
}

} // namespace

int IPlugAPPHost::Run(const AppConfig& config, const PluginFactory& factory) {
  const std::string& name = config.programName;
  const char* program = name.c_str();
  std::unique_ptr<platform::X11System> system = platform::X11System::Open();
  // Without a display the program exits with 1 before it touches the settings or the lock.
  if (!system) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "%s: cannot open the X display %s; the standalone program needs a graphical "
                 "session (set DISPLAY to a running X server).\n",
                 program, display != nullptr && display[0] != '\0' ? display : "(DISPLAY is not set)");
    return 1;
  }
  system->SetProgramName(name);

  const std::optional<std::string> folder =
      SettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), name);
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const std::string lockPath = SingleInstance::DefaultLockPath(runtimeDir, folder.value_or(""), name);
  // rfind at position 0 is a prefix test: the folders are made only when the lock path lies inside
  // the settings folder.
  if (folder && lockPath.rfind(*folder, 0) == 0) {
    // The lock file needs its folder before the settings are ever saved.
    (void)MakeFolders(*folder);
  }
  SingleInstance instance(lockPath, SingleInstance::DefaultSocketName(name, lockPath));
  // A second copy asks the running one to raise its window and exits with 0 without creating a
  // plug-in.
  if (instance.GetRole() == SingleInstance::Role::Secondary) {
    const bool asked = instance.AskPrimaryToRaise();
    std::fprintf(stderr, "%s is already running%s.\n", program,
                 asked ? "; its window was brought to the front" : "");
    return 0;
  }

  auto app = std::make_unique<IPlugAPP>(factory(InstanceInfo{kStandaloneHostName}));
  // The host is shared so that the teardown lambda below can hold a reference of its own.
  auto audio = std::make_shared<AudioHost>(*app, name);
  // Without a settings folder, the applier starts from an empty SettingsRead.
  SettingsApplier settings(folder ? LoadSettings(*folder) : SettingsRead{}, folder, name,
                           [&audio](const AppSettings& s) { return audio->Start(s); });

  std::unique_ptr<MainWindow> window;
  // While one dialog runs, both dialog actions return at once, so a second dialog cannot open on
  // top of it.
  bool inDialog = false;
  MainWindow::Actions actions;
  actions.quit = [&system] { system->Quit(); };
  actions.preferences = [&] {
    if (inDialog) {
      return;
    }
    inDialog = true;
    // The dialog gets no parent while the window has not yet been assigned.
    RunPreferencesDialog(*system, window ? &window->TopWindow() : nullptr, settings.Settings(),
                         SystemCatalog(name),
                         [&settings](const AppSettings& chosen) { return settings.Apply(chosen); });
    inDialog = false;
  };
  actions.about = [&] {
    if (inDialog) {
      return;
    }
    inDialog = true;
    RunAboutDialog(*system, window ? &window->TopWindow() : nullptr, AboutLines(app->Plug(), name));
    inDialog = false;
  };
  window = MainWindow::Open(*system, app->Plug(), name, actions);
  settings.SetWindow(window.get());
  // Even when the window fails, the function still goes through the audio teardown below.
  const int exitCode = window ? 0 : 1;
  if (!window) {
    std::fprintf(stderr, "%s: the main window could not be created.\n", program);
  } else {
    AppIdle::Jobs jobs;
    // Audio is not opened before the loop runs; the first idle turn opens it through StartOnce.
    jobs.startAudio = [&settings] { settings.StartOnce(); };
    jobs.onWake = [&] {
      app->Plug().OnIdleTick();
      // TakeServerLoss reports a loss once, and the settings are then told why audio stopped.
      if (const std::optional<std::string> why = audio->TakeServerLoss()) {
        std::fprintf(stderr, "%s: audio stopped: %s\n", program, why->c_str());
        settings.AudioLost(*why);
      }
    };
    const AppIdle idle(system->Loop(), app->IdleWake(), std::move(jobs));
    instance.Serve(system->Loop(), [&] { window->Raise(); });
    system->Run();
    // The socket stops serving and the window is detached from the settings before the window is
    // destroyed, and all of this happens before the audio stops.
    instance.StopServing();
    settings.SetWindow(nullptr);
    window.reset();
  }

  // A driver that hangs while closing must not keep the program from exiting; the plug-in it may still
  // call into is then left alive for the last moments of the process.
  if (!RunWithTimeLimit([audio] { audio->Stop(); }, kAudioTeardownLimit)) {
    std::fprintf(stderr, "%s: the audio device did not close in time.\n", program);
    (void)app.release();
    // _Exit runs no destructors or atexit handlers and need not flush the streams, so the pending
    // messages are flushed here.
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  // The audio host goes first because it holds a reference to the IPlugAPP.
  audio.reset();
  app.reset();
  return exitCode;
}

} // namespace iplug
