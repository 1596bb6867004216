// Touch and pointer: the pad, shown on any device with a touch screen or from its first touch,
// and hidden again by a key press or a gamepad's, with the replay's keys while a tape plays
// back; a tap or a click on the frame, which leaves the splash, a picture or the table. The
// pad's buttons act at once under a finger or a pen, and on a click from anything else (a
// mouse, Enter, a switch, a screen reader), never twice for one press.
'use strict';

(function () {
  var canvas = document.getElementById('screen');
  var pad = document.getElementById('pad');
  var ended = document.getElementById('ended');
  var touchScreen = window.matchMedia('(any-pointer: coarse)');
  var touched = false;
  // The button a pointer press has already acted on, whose click is then the same press.
  var pressed = null;

  // The game sets sendKey once its window is open; a key before that reaches nothing, as on a
  // desktop before the window opens.
  function sendKey(key, code) {
    if (Module.sendKey) {
      Module.sendKey(key, code);
    }
  }

  function showPad(shown) {
    pad.hidden = !shown || !ended.hidden;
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
      sendKey(button.dataset.key, button.dataset.code);
    }
  });
  pad.addEventListener('click', function (event) {
    var button = event.target.closest('button');
    if (button && button !== pressed) {
      sendKey(button.dataset.key, button.dataset.code);
    }
    pressed = null;
  });
  // A press that slides off its button or is taken over by the browser ends without a click.
  pad.addEventListener('pointerup', function (event) {
    var under = document.elementFromPoint(event.clientX, event.clientY);
    if (pressed && !pressed.contains(under)) {
      pressed = null;
    }
  });
  pad.addEventListener('pointercancel', function () {
    pressed = null;
  });
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') {
      touched = true;
      showPad(true);
    }
  }, true);
  document.addEventListener('keydown', function () {
    showPad(false);
  }, true);
  // A gamepad in use hides the pad too; a touch brings it back.
  document.addEventListener('skarmo-pad-used', function () {
    showPad(false);
  });
  touchScreen.addEventListener('change', function () {
    showPad(touchScreen.matches || touched);
  });
  document.addEventListener('skarmo-ended', function () {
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
