// The usage text: how to call the runner, its options grouped by what they are for, and where
// the runner and its games keep their files.

#include "runner/host/Host_Options.h"

namespace host {

namespace {

constexpr std::string_view kUsage =
    R"(Usage: runner [-game FILE] [options] [words for the game]

Runs a game data file. Without -game the runner takes data.win beside its own executable;
when there is none it prints this text and exits with code 1 (silently with -headless).
Every word of the command line also reaches the game (parameter_count, parameter_string);
words that name no option do nothing else.

The game:
  -game FILE            the game data file (options.ini beside it is read too)
  -exit FILE            when this game ends, start again with FILE
  -inawindow            start windowed even when the game asks for full screen
  -noaudio              no sound
  -noerrors             no error dialogs while the game starts

Without a window (tests and scripts):
  -headless             no window and no dialogs; no frames run unless -frames asks
  -frames N             end the game after N frames, with or without a window
  -virtualclock         the clock moves only when the runner sleeps, so runs repeat exactly
  -seed N               seed the random numbers with N (0 under -virtualclock, else the time)
  -screenshot FILE      write the last frame as a PNG file when -frames ends the game
  -statedump FILE       write the game's state as JSON into FILE when the run ends
  -statedumpat N        also write it after frame N into FILE named with -N before its
                        extension (state.json: state-N.json), and with -screenshot the
                        frame likewise (shot.png: shot-N.png); may be repeated
  -drawwatched          with -screenshot, skip drawing that no screenshot can show; a run
                        that reads such drawing back says so and ends with exit code 3
  -builtins FILE        write every built-in function into FILE, one a line
  -room NAME            the game's first change of room goes to the room NAME instead
  -global NAME=VALUE    set the global NAME (a number when VALUE reads as one, else a text)
                        as -room sends the game to its room; may be repeated
  -cafile FILE          TLS (https, wss) trusts only the certificates in FILE
  -locallink PORT       talk to a live-wallpaper host on the loopback port PORT
  -debugger PORT FILE   serve a debugger on 127.0.0.1:PORT (0: a free port); the session's
                        token and the port go to the new file FILE (readable by its owner
                        only), and the game waits until a debugger has connected with them

Input:
  -record FILE          record the input of every frame into FILE
  -playback FILE        play the input back from FILE (with the -virtualclock and -seed of the
                        recording, the run repeats)
  -displaysize WxH      take the display as W x H pixels whatever the desktop's size (full
                        screen is a window that size): a recording made on a display of
                        that size (headless: 1024x768) plays back the same on any desktop

Logs (printed on standard output; errors and warnings also on standard error):
  -output FILE          also append the log to FILE
  -debugoutput FILE     also print the start-up stages, and append the debug log to FILE
  -outputdebugstring    copy every log line to standard error

Debugging: -debug, -audiodebug, -networkdebug, -trace (each script run and call named on
  the log), -vmlisting (bytecode listed as it starts), -sleepmargin MS, -profiledump FILE
  SECONDS, -ext (extension calls return at once), -oldexec (the game's code does not run),
  -steam (no external_define, external_call or external_free).
Accepted, with no effect on this system: -minidump, -fullminidump, -minidumpdir DIR,
  -dir PATH, -vvdebugpath PATH, -software, -intel, -vanillaGFX, -compresstextures, -multivb,
  -novb, -manualvsync, -vmtrace, -nodirectinput, -runTest, -wallpaper, -monitor WHICH.
  --help                this text

Files: a game's saves and settings live in its save area, $XDG_DATA_HOME/<project name>/
(~/.local/share/<project name>/ when XDG_DATA_HOME is not set); the game reads its own folder
and writes only there.
Environment: RUNNER_WINDOW=sdl|null picks the window backend; SDL_VIDEODRIVER=offscreen runs
with a window but no display.

Exit code: 1 when the command line is refused or no game could be loaded or started;
otherwise the game's own (0 unless the game says otherwise).
)";

}  // namespace

std::string_view UsageText() {
  return kUsage;
}

}  // namespace host
