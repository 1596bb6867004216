// The shared table of the server the page was served from: after each finished game the page
// offers to send its tape, under a name asked once and kept with the token made for it before
// its first game is sent (the token the server then gives back), and says the game's rank or the server's refusal in one line; the Tables view shows the
// best games of all time and of a day, each with a link that plays its tape back. A site served
// without the server (any static host) has no shared table: the page then offers none of it.
// Every name and line from the server is shown as text.
'use strict';

(function () {
  var kApi = '/api/v1/';
  var kNameKey = 'skarmo-shared-name';
  var kTokenKey = 'skarmo-shared-token';
  var kRows = 20;

  var shared = document.getElementById('shared');
  var form = document.getElementById('send-form');
  var nameField = document.getElementById('send-name-field');
  var nameInput = document.getElementById('send-name');
  var sendButton = document.getElementById('send');
  var note = document.getElementById('send-note');
  var view = document.getElementById('tables');
  var choice = document.getElementById('tables-choice');
  var day = document.getElementById('tables-day');
  var tableNote = document.getElementById('tables-note');
  var body = document.getElementById('tables-rows');
  var caption = document.getElementById('tables-caption');
  var firstButton = document.getElementById('tables-first');
  var moreButton = document.getElementById('tables-more');

  // The tape of the last finished game not sent yet, as its text.
  var tape = null;

  // The site's storage may be refused (a private window of some browsers).
  function kept(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (error) {
      return null;
    }
  }
  function forget(key) {
    try {
      window.localStorage.removeItem(key);
    } catch (error) {
      // Nothing was kept.
    }
  }
  function keep(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (error) {
      // The name is asked again next time.
    }
  }

  // A name's token: 32 random bytes as 64 hex digits, the form of the server's own. Made and
  // kept before the name's first game is sent, so that a first answer lost on the way leaves
  // the name the player's: the game sent again is found stored under it.
  function newToken() {
    var bytes = window.crypto.getRandomValues(new Uint8Array(32));
    return Array.prototype.map.call(bytes, function (byte) {
      return (byte < 16 ? '0' : '') + byte.toString(16);
    }).join('');
  }

  // A link's tape is its text's bytes in base64url; a tape's text is ASCII.
  function textOfLink(link) {
    return atob(link.replace(/-/g, '+').replace(/_/g, '/'));
  }
  // The link of a tape's text, its lines ended by LF alone as the game's own links are.
  function linkOfText(text) {
    var bytes = new TextEncoder().encode(text.replace(/\r\n/g, '\n'));
    var binary = '';
    for (var i = 0; i < bytes.length; ++i) {
      binary += String.fromCharCode(bytes[i]);
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // Asks the server; `done` gets the status and the JSON answer, or status 0 where no server of
  // the shared table answered.
  function ask(method, path, sent, done) {
    var options = {method: method, headers: {'Accept': 'application/json'}};
    if (sent) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(sent);
    }
    fetch(kApi + path, options).then(function (response) {
      var type = response.headers.get('Content-Type') || '';
      if (type.indexOf('application/json') !== 0) {
        return [0, null];
      }
      return response.json().then(function (answer) {
        return [response.status, answer];
      });
    }).catch(function () {
      return [0, null];
    }).then(function (result) {
      done(result[0], result[1]);
    });
  }

  function say(line) {
    note.textContent = line;
    note.hidden = false;
  }

  function showForm() {
    nameField.hidden = kept(kNameKey) !== null;
    sendButton.textContent = nameField.hidden ?
        'Send to the shared table as ' + kept(kNameKey) : 'Send to the shared table';
    form.hidden = tape === null;
  }

  document.addEventListener('skarmo-tape', function (event) {
    tape = textOfLink(event.detail);
    note.hidden = true;
    if (!shared.hidden) {
      showForm();
    }
  });

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var name = kept(kNameKey);
    var token = kept(kTokenKey);
    if (name === null) {
      name = nameInput.value;
      token = null;
    }
    if (!name) {
      say('A name is needed to send the game.');
      nameInput.focus();
      return;
    }
    var proposed = token === null;
    if (proposed) {
      token = newToken();
      keep(kNameKey, name);
      keep(kTokenKey, token);
      showForm();
    }
    var sent = {name: name, tape: tape, token: token};
    sendButton.disabled = true;
    say('Sending the game\u2026');
    ask('POST', 'games', sent, function (status, answer) {
      sendButton.disabled = false;
      if (status === 201) {
        if (answer.token) {
          keep(kNameKey, name);
          keep(kTokenKey, answer.token);
        }
        tape = null;
        form.hidden = true;
        // The button is gone: the game goes on at its question.
        document.getElementById('screen').focus();
        say('Sent as ' + name + ': rank ' + answer.rank + ' of all games, score ' +
            answer.score + ', level ' + answer.level + '.');
      } else if (status === 0) {
        say('The shared table\'s server does not answer: the game was not sent.');
      } else {
        // A name that is another's, or of a form the server refuses, is asked again.
        if (status === 401 || (status === 400 && proposed)) {
          forget(kNameKey);
          forget(kTokenKey);
          showForm();
        }
        say('The shared table refused the game: ' + answer.error + '.');
      }
    });
  });

  function cell(row, text) {
    var td = document.createElement('td');
    td.textContent = String(text);
    row.appendChild(td);
    return td;
  }

  function here() {
    return window.location.origin + window.location.pathname;
  }

  function showRows(rows, tapes) {
    body.textContent = '';
    rows.forEach(function (found) {
      var row = document.createElement('tr');
      cell(row, found.rank);
      cell(row, found.name).className = 'name';
      cell(row, found.score);
      cell(row, found.level);
      cell(row, found.turns);
      cell(row, found.result);
      cell(row, found.date);
      var link = document.createElement('a');
      link.href = here() + '#tape=' + linkOfText(tapes[found.id]);
      link.textContent = 'Play back';
      link.setAttribute('aria-label', 'Play back the game of ' + found.name + ', rank ' +
                        found.rank);
      cell(row, '').appendChild(link);
      body.appendChild(row);
    });
  }

  // A table read from a copy of the store says how far behind the store it may be.
  function behind(lag) {
    if (lag === undefined) {
      return '';
    }
    if (lag === null) {
      return ' Read from a copy that cannot tell how far behind it is.';
    }
    return lag < 1 ? ' Read from a copy, less than a second behind.' :
                     ' Read from a copy: the games of the last ' + Math.ceil(lag) +
                     ' s may be missing.';
  }

  // The table chosen, its rows and their tapes: a row stored between the two answers is shown
  // the next time, and a game withdrawn between them is left out.
  // The buttons to the first and the next page, each shown where there is one; a button that
  // goes while it has the focus hands it to the other, or to the view's Close.
  function showPaging(paged) {
    var focused = document.activeElement;
    firstButton.hidden = !paged;
    moreButton.hidden = nextCursor === null;
    if (focused && focused.hidden) {
      (firstButton.hidden ? (moreButton.hidden ? document.getElementById('tables-close') :
                                                 moreButton) : firstButton).focus();
    }
  }

  // `after` is the cursor of the page to show, as the server's "next" gives it, or null for
  // the first page.
  var asked = 0;
  var nextCursor = null;
  function load(after) {
    // Only the answers of the table last chosen are shown.
    var mine = ++asked;
    var daily = choice.value === 'daily';
    var path = 'tables/' + (daily ? 'daily/' + day.value : 'all');
    var query = '?limit=' + kRows + (after ? '&after=' + encodeURIComponent(after) : '');
    caption.textContent = daily ? 'The best games of ' + day.value : 'The best games of all time';
    tableNote.textContent = 'Loading\u2026';
    ask('GET', path + query, null, function (status, answer) {
      if (mine !== asked) {
        return;
      }
      if (status !== 200) {
        body.textContent = '';
        tableNote.textContent = status === 0 ? 'The shared table\'s server does not answer.' :
                                               'The table could not be read: ' + answer.error + '.';
        return;
      }
      ask('GET', path + '/tapes' + query, null, function (tapesStatus, tapesAnswer) {
        if (mine !== asked) {
          return;
        }
        if (tapesStatus !== 200) {
          body.textContent = '';
          tableNote.textContent = 'The table\'s tapes could not be read.';
          return;
        }
        var tapes = {};
        tapesAnswer.tapes.forEach(function (entry) {
          tapes[entry.id] = entry.tape;
        });
        var rows = answer.rows.filter(function (found) {
          return tapes[found.id] !== undefined;
        });
        showRows(rows, tapes);
        nextCursor = answer.next === null ? null :
            new URL(answer.next, window.location.origin).searchParams.get('after');
        showPaging(Boolean(after));
        tableNote.textContent = (rows.length === 0 ? 'No game yet.' :
                                 rows.length === 1 ? '1 game.' : rows.length + ' games.') +
                                behind(answer.lag);
      });
    });
  }

  document.getElementById('tables-open').addEventListener('click', function () {
    if (!day.value) {
      day.value = new Date().toISOString().slice(0, 10);
    }
    view.showModal();
    load(null);
  });
  firstButton.addEventListener('click', function () {
    load(null);
  });
  moreButton.addEventListener('click', function () {
    load(nextCursor);
  });
  document.getElementById('tables-close').addEventListener('click', function () {
    view.close();
  });
  choice.addEventListener('change', function () {
    day.disabled = choice.value !== 'daily';
    load(null);
  });
  day.addEventListener('change', function () {
    if (day.value) {
      load(null);
    }
  });
  // The game takes no key while the view is open.
  view.addEventListener('keydown', function (event) {
    event.stopPropagation();
  });
  // A click on the name's field keeps the focus there: the page gives the game every other.
  shared.addEventListener('click', function (event) {
    event.stopPropagation();
  });

  // Whether the server of the shared table served this page: it answers a table in JSON.
  ask('GET', 'tables/all?limit=1', null, function (status) {
    shared.hidden = status === 0;
    shared.dataset.answered = 'yes';
    if (!shared.hidden && tape !== null) {
      showForm();
    }
  });
})();
