// The page around the game: focus, the end of a run and a new one. The frame's size is
// frame.js, the touch pad touch.js, the start and its failures start.js, the high-score table's
// fate table.js, the links after a game links.js, the service worker and its updates update.js,
// the game itself skarmo.js.
'use strict';

var Module = (function () {
  var canvas = document.getElementById('screen');
  var ended = document.getElementById('ended');
  // What the page does after each frame the game puts on the canvas.
  var game = {canvas: canvas, presented: []};
  game.onPresent = function () {
    game.presented.forEach(function (listener) {
      listener();
    });
  };

  canvas.focus();
  // A click on the page's black gives the game the focus back; a control keeps its own.
  document.addEventListener('click', function (event) {
    if (event.detail > 0 && !event.target.closest('button')) {
      canvas.focus();
    }
  });

  // The run's exit code: 0 after the player's "N", otherwise the game found no canvas. The
  // game then takes no key; "Play again", which has the focus, starts a new run. It shows once
  // no finger is down, so that it never slides under the finger that answered N.
  document.addEventListener('skarmo-ended', function (event) {
    var again = document.getElementById('again');
    if (event.detail !== 0) {
      document.getElementById('ended-text').textContent =
          'The game could not start: this browser gives it no canvas to draw on.';
      again.hidden = true;
    } else {
      canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
      game.onPresent();
    }
    game.whenNoPress(function () {
      ended.hidden = false;
      if (!again.hidden) {
        again.focus();
      }
    });
  });
  document.getElementById('again').addEventListener('click', function () {
    ended.hidden = true;
    canvas.focus();
    document.dispatchEvent(new CustomEvent('skarmo-again'));
    game.playAgain();
  });

  return game;
})();
