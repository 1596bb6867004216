// The game's words for a screen reader: a live region beside the canvas (polite, and a second
// one, assertive, for danger) that receives each message the game says, the canvas's label
// naming the screen it shows, and the high-contrast setting, which the site remembers and
// hands to the game as its option. Loaded after page.js and before skarmo.js.
'use strict';

(function () {
  var kHighContrastKey = 'skarmo-high-contrast';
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
  var level = null;

  // What the canvas shows, told by the words the game said with it.
  function screenName(text) {
    var start = /^(?:Danger: [^.]*\. )?Level (\d+)\./.exec(text);
    var newLevel = /Exit reached\.(?: [^.]*\.)? Level (\d+)\./.exec(text);
    if (start || newLevel) {
      level = Number((start || newLevel)[1]);
    }
    if (text === 'Brelloquin') {
      return 'the splash picture, press any key';
    }
    if (text.indexOf('Play ascii [A] or graphical [G]?') >= 0) {
      return 'the help page';
    }
    if (text.indexOf('High Scores') === 0) {
      return 'the high-score table, press any key';
    }
    if (text.indexOf('Do you want to play again?') === 0) {
      return 'the question: play again, Y or N';
    }
    if (text.indexOf('Caught by a robot.') === 0 || text.indexOf('Last level done') === 0) {
      return 'the end of the game, press any key';
    }
    return level === null ? null : 'the board, level ' + level;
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
    var name = screenName(text);
    if (name) {
      canvas.setAttribute('aria-label', 'Skarmo: ' + name);
    }
  }

  document.addEventListener('skarmo-words', function (event) {
    say(event.detail.text, event.detail.assertive);
  });

  function stored() {
    try {
      return window.localStorage.getItem(kHighContrastKey) === 'on';
    } catch (error) {
      return false;
    }
  }

  // The page's heading, for those who find their way by headings; the canvas shows the title.
  var heading = document.createElement('h1');
  heading.className = 'spoken';
  heading.textContent = 'Skarmo';
  document.getElementById('stage').prepend(heading);

  var settings = document.createElement('aside');
  settings.id = 'settings';
  settings.setAttribute('aria-label', 'Settings');
  var label = document.createElement('label');
  var box = document.createElement('input');
  box.type = 'checkbox';
  box.id = 'high-contrast';
  box.checked = stored();
  label.appendChild(box);
  label.appendChild(document.createTextNode(' High contrast'));
  label.title = 'Restarts the game in colours that stand at 7:1 or more against black';
  settings.appendChild(label);
  // Among the page's other controls, beside or below the frame.
  document.getElementById('tools').appendChild(settings);
  box.addEventListener('change', function () {
    try {
      window.localStorage.setItem(kHighContrastKey, box.checked ? 'on' : 'off');
    } catch (error) {
      return;
    }
    window.location.reload();
  });

  Module['arguments'] = box.checked ? ['--high-contrast'] : [];
})();
