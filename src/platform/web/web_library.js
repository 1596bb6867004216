// The browser's side of the web backend (web_backend.cpp): the canvas, the keys, the waits and
// the page's events; the working folder kept in IndexedDB is storage_library.js.
'use strict';

mergeInto(LibraryManager.library, {
  $SkarmoWeb: {
    // Key presses in arrival order, as the event's key and code; the game translates them.
    keys: [],
    // While the game waits for a key: what resumes it.
    wake: null,
    context: null,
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
    // The keys the game takes from the browser, by the event's key: the key table's, the
    // prompts', those that leave the splash, a picture or the table, and the replay's. Every
    // other key stays the browser's: Tab, the function keys, and any key with Ctrl, Cmd or Alt
    // (but Alt+Enter, the full screen); a key pressed on one of the page's controls is the
    // control's.
    gameKeys: [
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', '1', '2', '3', '4', '6', '7', '8', '9',
      't', 'T', 'Escape',
      'a', 'A', 'g', 'G', 'y', 'Y', 'n', 'N', ' ', 'Enter',
      '.', 'Home', 'End', 'PageUp', 'PageDown',
      // The reading keys, the review cursor and the words' length, which take no turn.
      'r', 'R', 'e', 'E', 'l', 'L', 's', 'S', 'i', 'I', 'j', 'J', 'k', 'K', 'm', 'M', 'v', 'V',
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
        // The page's touch pad gives way to the keyboard in use; keys the game does not take
        // (Tab, a control's own) leave it shown.
        document.dispatchEvent(new CustomEvent('skarmo-key-used'));
        SkarmoWeb.arrive(event.key, event.code);
      }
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

  // The page's words.js puts them in its live region.
  skarmo_web_say: function (words, assertive) {
    document.dispatchEvent(new CustomEvent(
        'skarmo-words', {detail: {text: UTF8ToString(words), assertive: assertive !== 0}}));
  },

  // A setting of the game's, kept in the site's localStorage beside the page's own; nothing where
  // the browser keeps no storage. Asked once for the length, then for the text.
  skarmo_web_kept_setting: function (name, buffer, size) {
    var value = '';
    try {
      value = window.localStorage.getItem('skarmo-' + UTF8ToString(name)) || '';
    } catch (e) {
      value = '';
    }
    if (size > 0) {
      stringToUTF8(value, buffer, size);
    }
    return lengthBytesUTF8(value);
  },
  skarmo_web_keep_setting: function (name, value) {
    try {
      window.localStorage.setItem('skarmo-' + UTF8ToString(name), UTF8ToString(value));
    } catch (e) {
      // The choice lasts for this page only.
    }
  },

  // Once the run has ended the page takes no key, until the player asks for a new run.
  skarmo_web_announce_end__deps: ['$SkarmoWeb'],
  skarmo_web_announce_end: function (exitCode) {
    document.removeEventListener('keydown', SkarmoWeb.onKeyDown);
    SkarmoWeb.keys = [];
    document.dispatchEvent(new CustomEvent('skarmo-ended', {detail: exitCode}));
  },

  // The address's fragment, for the run it asks for; read here, as no string of the page is
  // evaluated (a Content-Security-Policy without 'unsafe-eval' forbids it).
  skarmo_web_address_fragment: function (buffer, size) {
    var fragment = window.location.hash;
    if (size > 0) {
      stringToUTF8(fragment, buffer, size);
    }
    return lengthBytesUTF8(fragment);
  },

  // The page's words.js names the screen in the canvas's label: 'splash', 'help', 'board'
  // (with its level), 'picture', 'table', 'question' or 'replay'.
  skarmo_web_tell_screen: function (screen, level) {
    document.dispatchEvent(new CustomEvent(
        'skarmo-screen', {detail: {screen: UTF8ToString(screen), level: level}}));
  },

  // The page's touch pad shows the replay's keys while a tape plays back.
  skarmo_web_announce_run: function (replay) {
    document.dispatchEvent(new CustomEvent('skarmo-run', {detail: {replay: replay !== 0}}));
  },

  // The page's links.js offers the link beside the frame.
  skarmo_web_offer_tape_link: function (link) {
    document.dispatchEvent(new CustomEvent('skarmo-tape', {detail: UTF8ToString(link)}));
  },

  // The address's link ('tape' or 'seed') that asks for nothing the game can do, and why.
  skarmo_web_show_link_problem: function (link, line) {
    document.dispatchEvent(new CustomEvent(
        'skarmo-link-problem', {detail: {link: UTF8ToString(link), line: UTF8ToString(line)}}));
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
