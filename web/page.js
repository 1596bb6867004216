// The page around the game: the frame's size, focus, the touch pad, the end of the game and
// the service worker that keeps the site for offline use. The game itself is skarmo.js.
'use strict';

var Module = (function () {
  var kFrameWidth = 640;
  var kFrameHeight = 480;
  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var frame = document.getElementById('frame');
  var pad = document.getElementById('pad');
  var touch = window.matchMedia('(pointer: coarse)');
  var game = {canvas: canvas};

  // The game sets sendKey once its window is open; a key before that reaches nothing, as on
  // a desktop before the window opens.
  function sendKey(key, code) {
    if (game.sendKey) {
      game.sendKey(key, code);
    }
  }

  // As the desktop window does it: the largest whole multiple of the frame that fits, in the
  // screen's own pixels, or the whole frame scaled down where even one does not fit.
  function layOut() {
    pad.hidden = !touch.matches || padInUse;
    stage.classList.toggle('tall', window.innerHeight > window.innerWidth);
    var ratio = window.devicePixelRatio || 1;
    var areaWidth = Math.floor(frame.clientWidth * ratio);
    var areaHeight = Math.floor(frame.clientHeight * ratio);
    var width;
    var height;
    if (areaWidth >= kFrameWidth && areaHeight >= kFrameHeight) {
      var scale = Math.min(Math.floor(areaWidth / kFrameWidth),
                           Math.floor(areaHeight / kFrameHeight));
      width = kFrameWidth * scale;
      height = kFrameHeight * scale;
    } else {
      var fraction = Math.min(areaWidth / kFrameWidth, areaHeight / kFrameHeight);
      width = Math.max(1, Math.min(areaWidth, Math.round(kFrameWidth * fraction)));
      height = Math.max(1, Math.min(areaHeight, Math.round(kFrameHeight * fraction)));
    }
    canvas.classList.toggle('reduced', width < kFrameWidth);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
  }

  // A gamepad in use hides the touch pad; a touch brings it back.
  var padInUse = false;
  document.addEventListener('skarmo-pad-used', function () {
    padInUse = true;
    layOut();
  });
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'mouse' && padInUse) {
      padInUse = false;
      layOut();
    }
  }, true);

  window.addEventListener('resize', layOut);
  touch.addEventListener('change', layOut);
  layOut();

  canvas.focus();
  document.addEventListener('click', function () {
    canvas.focus();
  });

  // A tap on the frame ends the splash, a picture or the table, and takes no turn.
  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'mouse') {
      event.preventDefault();
      sendKey(' ', 'Space');
    }
  });
  pad.addEventListener('pointerdown', function (event) {
    var button = event.target.closest('button');
    if (button) {
      event.preventDefault();
      sendKey(button.dataset.key, button.dataset.code);
    }
  });

  // The run's exit code: 0 after the player's "N", otherwise the game found no canvas.
  document.addEventListener('skarmo-ended', function (event) {
    var ended = document.getElementById('ended');
    if (event.detail !== 0) {
      ended.textContent = 'The game could not start: this browser gives it no canvas to draw on.';
    }
    ended.hidden = false;
    pad.hidden = true;
  });

  if ('serviceWorker' in navigator) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('service-worker.js').catch(function () {});
    });
  }
  return game;
})();
