// Touch and pointer: the pad, shown on any device with a touch screen or from its first touch,
// and hidden again by a key the game takes or a gamepad in use, with the replay's keys while a
// tape plays back; a tap or a click on the frame, which leaves the splash, a picture or the
// table. The pad's buttons act at once under a finger or a pen, and on a click from anything
// else (a mouse, Enter, a switch, a screen reader), never twice for one press; the give-up Esc
// only once a finger or a pen has held it half a second, its progress shown on it. While a
// finger or a pen is down, nothing on the page moves: what would move it waits for the press's
// click, so that the click lands on what the finger touched.
'use strict';

(function () {
  var canvas = document.getElementById('screen');
  var pad = document.getElementById('pad');
  var ended = document.getElementById('ended');
  var touchScreen = window.matchMedia('(any-pointer: coarse)');
  var touched = false;
  // The button a pointer press has already acted on (or is holding), whose click is then the
  // same press.
  var pressed = null;
  // As the gamepad's Back.
  var kHoldMs = 500;
  var holding = null;
  // Longer than a browser takes from a tap's release to its click; a press that slid off or
  // was held gives no click.
  var kClickWaitMs = 700;
  var pressing = false;
  var clickWait = null;
  var waiting = [];

  // Runs `change`, which moves what is on the page, at once or once the press is over.
  function whenNoPress(change) {
    if (pressing) {
      waiting.push(change);
    } else {
      change();
    }
  }
  Module.whenNoPress = whenNoPress;

  function pressOver() {
    pressing = false;
    clearTimeout(clickWait);
    var changes = waiting;
    waiting = [];
    changes.forEach(function (change) {
      change();
    });
  }

  // The game sets sendKey once its window is open; a key before that reaches nothing, as on a
  // desktop before the window opens.
  function sendKey(key, code) {
    if (Module.sendKey) {
      Module.sendKey(key, code);
    }
  }

  function showPad(shown) {
    whenNoPress(function () {
      pad.hidden = !shown || !ended.hidden;
    });
  }

  function endHold() {
    if (holding) {
      clearTimeout(holding.timer);
      holding.button.classList.remove('holding');
      holding = null;
    }
  }

  function hold(button) {
    endHold();
    button.classList.add('holding');
    holding = {button: button, timer: setTimeout(function () {
      endHold();
      sendKey(button.dataset.key, button.dataset.code);
    }, kHoldMs)};
  }

  canvas.addEventListener('click', function () {
    sendKey(' ', 'Space');
  });
  pad.addEventListener('pointerdown', function (event) {
    var button = event.target.closest('button');
    if (!button) {
      return;
    }
    // Keeps the focus where it is, so that the keys still reach the game, and the press from
    // selecting or zooming.
    event.preventDefault();
    if (event.pointerType !== 'mouse') {
      pressed = button;
      if (button.classList.contains('hold')) {
        hold(button);
      } else {
        sendKey(button.dataset.key, button.dataset.code);
      }
    }
  });
  pad.addEventListener('click', function (event) {
    var button = event.target.closest('button');
    if (button && button !== pressed) {
      sendKey(button.dataset.key, button.dataset.code);
    }
    pressed = null;
  });
  // A press that slides off its button or is taken over by the browser ends without a click;
  // a hold let go early gives up nothing.
  pad.addEventListener('pointerup', function (event) {
    endHold();
    var under = document.elementFromPoint(event.clientX, event.clientY);
    if (pressed && !pressed.contains(under)) {
      pressed = null;
    }
  });
  pad.addEventListener('pointercancel', function () {
    endHold();
    pressed = null;
  });
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') {
      clearTimeout(clickWait);
      pressing = true;
      touched = true;
      showPad(true);
    }
  }, true);
  document.addEventListener('pointerup', function (event) {
    if (pressing && event.pointerType !== 'mouse') {
      clickWait = setTimeout(pressOver, kClickWaitMs);
    }
  }, true);
  document.addEventListener('pointercancel', function () {
    if (pressing) {
      pressOver();
    }
  }, true);
  // After every listener of the click has had it.
  document.addEventListener('click', function () {
    if (pressing) {
      clearTimeout(clickWait);
      clickWait = setTimeout(pressOver, 0);
    }
  }, true);
  // The keyboard in use hides the pad (the keys the game takes: Tab and the page's controls
  // leave it shown), and so does a gamepad; a touch brings it back.
  document.addEventListener('skarmo-key-used', function () {
    showPad(false);
  });
  document.addEventListener('skarmo-pad-used', function () {
    showPad(false);
  });
  touchScreen.addEventListener('change', function () {
    showPad(touchScreen.matches || touched);
  });
  document.addEventListener('skarmo-ended', function () {
    endHold();
    showPad(false);
  });
  document.addEventListener('skarmo-run', function (event) {
    pad.classList.toggle('replay', event.detail.replay);
  });
  document.addEventListener('skarmo-again', function () {
    showPad(touchScreen.matches || touched);
  });
  showPad(touchScreen.matches);
})();
