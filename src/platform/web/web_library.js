// The browser's side of the web backend (web_backend.cpp): the canvas, the keys, the waits,
// and the working folder kept in IndexedDB under a lock that every page of the site shares.
'use strict';

mergeInto(LibraryManager.library, {
  $SkarmoWeb: {
    // Key presses in arrival order, as the event's key and code; the game translates them.
    keys: [],
    // While the game waits for a key: what resumes it.
    wake: null,
    context: null,
    // While this page holds the folder's lock: what lets it go.
    release: null,
    arrive: function (key, code) {
      SkarmoWeb.keys.push({key: key, code: code});
      if (SkarmoWeb.wake) {
        SkarmoWeb.wake();
      }
    },
    // The keys the game takes from the browser, by the event's key: the key table's, the
    // prompts', those that leave the splash, a picture or the table, and the replay's. Every
    // other key stays the browser's: Tab, the function keys, and any key with Ctrl, Cmd or Alt
    // (but Alt+Enter, the full screen); a key pressed on one of the page's controls is the
    // control's.
    gameKeys: [
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', '1', '2', '3', '4', '6', '7', '8', '9',
      't', 'T', 'Escape',
      'a', 'A', 'g', 'G', 'y', 'Y', 'n', 'N', ' ', 'Enter',
      '.', 'Home', 'End',
    ],
    takes: function (event) {
      // AltGr, which some systems report as Ctrl with Alt, types characters.
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      if (event.metaKey || (!altGraph && (event.ctrlKey || event.altKey))) {
        return false;
      }
      if (event.target.closest && event.target.closest('button, input, select, textarea, a')) {
        return false;
      }
      return SkarmoWeb.gameKeys.indexOf(event.key) !== -1;
    },
    toggleFullScreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(function () {});
      }
    },
    onKeyDown: function (event) {
      if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        // A held key would switch back and forth.
        if (!event.repeat) {
          SkarmoWeb.toggleFullScreen();
        }
        return;
      }
      if (SkarmoWeb.takes(event)) {
        event.preventDefault();
        SkarmoWeb.arrive(event.key, event.code);
      }
    },
    // Brings the kept folders in from IndexedDB, or writes them back; then `done`.
    sync: function (fromStore, done) {
      FS.syncfs(fromStore, function (error) {
        done(!error);
      });
    },
  },

  skarmo_web_open__deps: ['$SkarmoWeb'],
  skarmo_web_open: function (width, height) {
    var canvas = Module['canvas'];
    var context = canvas ? canvas.getContext('2d', {alpha: false}) : null;
    if (!context) {
      return 0;
    }
    canvas.width = width;
    canvas.height = height;
    SkarmoWeb.context = context;
    document.addEventListener('keydown', SkarmoWeb.onKeyDown);
    // The page's touch pad and taps send their keys here, as the keyboard would.
    Module['sendKey'] = SkarmoWeb.arrive;
    return 1;
  },

  skarmo_web_set_caption: function (caption) {
    document.title = UTF8ToString(caption);
  },

  skarmo_web_present__deps: ['$SkarmoWeb'],
  skarmo_web_present: function (rgba, width, height) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    SkarmoWeb.context.putImageData(new ImageData(bytes, width, height), 0, 0);
    // The page's scaled copy of the frame, where it draws one.
    if (Module['onPresent']) {
      Module['onPresent']();
    }
  },

  skarmo_web_next_key__deps: ['$SkarmoWeb'],
  skarmo_web_next_key: function (key, keySize, code, codeSize) {
    var next = SkarmoWeb.keys.shift();
    if (!next) {
      return 0;
    }
    stringToUTF8(next.key, key, keySize);
    stringToUTF8(next.code, code, codeSize);
    return 1;
  },

  skarmo_web_wait__deps: ['$SkarmoWeb'],
  skarmo_web_wait: function (timeoutMs) {
    Asyncify.handleSleep(function (wakeUp) {
      if (SkarmoWeb.keys.length > 0) {
        wakeUp();
        return;
      }
      var timer = null;
      SkarmoWeb.wake = function () {
        clearTimeout(timer);
        SkarmoWeb.wake = null;
        wakeUp();
      };
      if (timeoutMs >= 0) {
        timer = setTimeout(SkarmoWeb.wake, timeoutMs);
      }
    });
  },

  skarmo_web_lock_folder__deps: ['$SkarmoWeb', '$FS'],
  skarmo_web_lock_folder: function (patienceMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      // With the lock or without it, the folder is brought up to date before it is read.
      var goOn = function (held) {
        SkarmoWeb.sync(true, function () {
          wakeUp(held ? 1 : 0);
        });
      };
      if (!navigator.locks) {
        goOn(false);
        return;
      }
      var patience = new AbortController();
      var timer = setTimeout(function () {
        patience.abort();
      }, patienceMs);
      navigator.locks
          .request('skarmo-working-folder', {signal: patience.signal}, function () {
            clearTimeout(timer);
            // Held until this promise settles.
            return new Promise(function (release) {
              SkarmoWeb.release = release;
              goOn(true);
            });
          })
          .catch(function () {
            if (!SkarmoWeb.release) {
              goOn(false);
            }
          });
    });
  },

  skarmo_web_unlock_folder__deps: ['$SkarmoWeb'],
  skarmo_web_unlock_folder: function () {
    Asyncify.handleSleep(function (wakeUp) {
      SkarmoWeb.sync(false, function () {
        var release = SkarmoWeb.release;
        SkarmoWeb.release = null;
        if (release) {
          release();
        }
        wakeUp();
      });
    });
  },

  skarmo_web_enter_kept_folder__deps: ['$SkarmoWeb', '$FS', '$IDBFS'],
  skarmo_web_enter_kept_folder: function (folder) {
    var path = UTF8ToString(folder);
    return Asyncify.handleSleep(function (wakeUp) {
      FS.mkdirTree(path);
      var kept = typeof indexedDB !== 'undefined';
      if (kept) {
        FS.mount(IDBFS, {}, path);
      }
      FS.chdir(path);
      if (!kept) {
        wakeUp(0);
        return;
      }
      SkarmoWeb.sync(true, function (kept) {
        wakeUp(kept ? 1 : 0);
      });
    });
  },

  // Once the run has ended the page takes no key, until the player asks for a new run.
  skarmo_web_announce_end__deps: ['$SkarmoWeb'],
  skarmo_web_announce_end: function (exitCode) {
    document.removeEventListener('keydown', SkarmoWeb.onKeyDown);
    SkarmoWeb.keys = [];
    document.dispatchEvent(new CustomEvent('skarmo-ended', {detail: exitCode}));
  },

  skarmo_web_wait_for_new_run__deps: ['$SkarmoWeb'],
  skarmo_web_wait_for_new_run: function () {
    Asyncify.handleSleep(function (wakeUp) {
      Module['playAgain'] = function () {
        Module['playAgain'] = null;
        SkarmoWeb.keys = [];
        document.addEventListener('keydown', SkarmoWeb.onKeyDown);
        wakeUp();
      };
    });
  },
});
