// The game's words for a screen reader: a live region beside the canvas (polite, and a second
// one, assertive, for danger) that receives each message the game says, and the canvas's label
// naming the screen the game tells the page it shows. Loaded after page.js and before
// skarmo.js.
'use strict';

(function () {
  var canvas = document.getElementById('screen');
  var frame = document.getElementById('frame');

  function region(id, live) {
    var element = document.createElement('div');
    element.id = id;
    element.className = 'spoken';
    element.setAttribute('aria-live', live);
    element.setAttribute('aria-atomic', 'true');
    frame.parentNode.insertBefore(element, frame.nextSibling);
    return element;
  }
  var polite = region('words', 'polite');
  var assertive = region('alarm', 'assertive');
  polite.setAttribute('role', 'status');
  var serial = 0;

  // Only the game's keys leave these screens; the page's own controls keep theirs.
  var kGoOn = ': Space, Enter or a tap on the frame goes on';
  var kScreenNames = {
    'splash': 'the splash picture' + kGoOn,
    'help': 'the help page',
    'picture': 'the end of the game' + kGoOn,
    'table': 'the high-score table' + kGoOn,
    'question': 'the question: play again, Y or N',
    'replay': 'a replay of a game',
  };

  function name(screen, level) {
    return screen === 'board' ? 'the board, level ' + level : kScreenNames[screen];
  }

  // A new element for every message, so that the same words said twice are read twice.
  function say(text, urgent) {
    serial += 1;
    var message = document.createElement('div');
    message.dataset.serial = String(serial);
    text.split('\n').forEach(function (line) {
      var paragraph = document.createElement('p');
      paragraph.textContent = line;
      message.appendChild(paragraph);
    });
    (urgent ? polite : assertive).replaceChildren();
    (urgent ? assertive : polite).replaceChildren(message);
  }

  document.addEventListener('skarmo-words', function (event) {
    say(event.detail.text, event.detail.assertive);
  });
  document.addEventListener('skarmo-screen', function (event) {
    canvas.setAttribute('aria-label', 'Skarmo: ' + name(event.detail.screen, event.detail.level));
  });
  // After N: no game runs until the player asks for one.
  document.addEventListener('skarmo-ended', function (event) {
    if (event.detail === 0) {
      canvas.setAttribute('aria-label', 'Skarmo: no game, the run has ended');
      say('The run has ended. Play again starts a new one.', false);
    }
  });

  // The page's heading, for those who find their way by headings; the canvas shows the title.
  var heading = document.createElement('h1');
  heading.className = 'spoken';
  heading.textContent = 'Skarmo';
  document.getElementById('stage').prepend(heading);
})();
