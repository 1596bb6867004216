// The links the page offers beside the frame once a game has finished: that game's replay and
// the board of the day; and the line that says why the address's tape or seed is not taken. The
// game reads the address's fragment once, as it starts, so a new fragment (one of these links,
// the address bar, the history) loads the page again.
'use strict';

(function () {
  var links = document.getElementById('links');
  var gameLink = document.getElementById('game-link');
  var dailyLink = document.getElementById('daily-link');
  var note = document.getElementById('link-note');

  // The page's own address, without the fragment it was opened at.
  function here() {
    return window.location.origin + window.location.pathname;
  }

  // Shown once no finger is down: the links push the pad up.
  document.addEventListener('skarmo-tape', function (event) {
    gameLink.href = here() + '#tape=' + event.detail;
    dailyLink.href = here() + '#daily';
    Module.whenNoPress(function () {
      links.hidden = false;
    });
  });
  var kProblems = {
    'tape': 'The tape of this address cannot be played back: ',
    'seed': 'The seed of this address cannot be used: ',
  };
  document.addEventListener('skarmo-link-problem', function (event) {
    note.textContent = kProblems[event.detail.link] + event.detail.line +
                       '. The game starts as usual.';
    note.hidden = false;
  });
  document.addEventListener('skarmo-again', function () {
    note.hidden = true;
  });

  // A link to the address the page stands at changes no fragment; it starts its run anew all
  // the same. A click that opens another tab or window is the browser's.
  links.addEventListener('click', function (event) {
    var link = event.target.closest('a');
    if (link && link.href === window.location.href && event.button === 0 && !event.ctrlKey &&
        !event.metaKey && !event.shiftKey && !event.altKey) {
      event.preventDefault();
      window.location.reload();
    }
  });
  // A load changes no fragment, so the load this asks for asks for no other.
  window.addEventListener('hashchange', function () {
    window.location.reload();
  });
})();
