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
      SkarmoWeb.nudge();
    },
    // Ends the wait, if the game is waiting: something may have changed what it shows.
    nudge: function () {
      if (SkarmoWeb.wake) {
        SkarmoWeb.wake();
      }
    },
    // Ctrl and Cmd with a key, F5 and F11 are the browser's; AltGr, which some systems report
    // as Ctrl with Alt, types characters.
    browsersOwn: function (event) {
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      return event.metaKey || (event.ctrlKey && !altGraph) || event.key === 'F5' ||
             event.key === 'F11';
    },
    toggleFullScreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(function () {});
      }
    },
    onKeyDown: function (event) {
      if (SkarmoWeb.browsersOwn(event)) {
        return;
      }
      if (event.key === 'Enter' && event.altKey) {
        event.preventDefault();
        // A held key would switch back and forth.
        if (!event.repeat) {
          SkarmoWeb.toggleFullScreen();
        }
        return;
      }
      // F12 reaches the game and still opens the browser's tools where it does.
      if (event.key !== 'F12') {
        event.preventDefault();
      }
      SkarmoWeb.arrive(event.key, event.code);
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
    // Besides the keys, what ends a wait: nothing else wakes the game while it waits.
    document.addEventListener('pointerdown', SkarmoWeb.nudge);
    document.addEventListener('visibilitychange', SkarmoWeb.nudge);
    window.addEventListener('resize', SkarmoWeb.nudge);
    window.addEventListener('focus', SkarmoWeb.nudge);
    window.addEventListener('blur', SkarmoWeb.nudge);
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

  // Until a key or another event of the page, or `timeoutMs` when that is not negative: without
  // a time-out no timer runs, and a hidden page costs nothing while the game waits.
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

  // The page's words.js puts them in its live region.
  skarmo_web_say: function (words, assertive) {
    document.dispatchEvent(new CustomEvent(
        'skarmo-words', {detail: {text: UTF8ToString(words), assertive: assertive !== 0}}));
  },

  skarmo_web_announce_end: function (exitCode) {
    document.dispatchEvent(new CustomEvent('skarmo-ended', {detail: exitCode}));
  },
});
