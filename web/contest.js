// The contest of the day on the server that served the page: its game, played in the canvas
// with the game's own keys, pad and words, is played turn by turn on the server, which alone
// knows the board's seed until the contest is over; this file carries the game's requests
// (Module.contestRequest) under the name and token the shared table keeps in the site's
// storage. Its view shows the contest under way (its commitment and its table, no tape) and the
// last one over: the seed and the nonce, the commitment checked against them, and every game
// of it as a tape, each watchable, all checked by the game's own verifier. Every name and line
// from the server is shown as text.
'use strict';

(function () {
  var kApi = '/api/v1/';
  var kNameKey = 'skarmo-shared-name';
  var kTokenKey = 'skarmo-shared-token';
  // The name typed for a first contest game, until the server gives its token.
  var kAskedNameKey = 'skarmo-contest-name';

  var openButton = document.getElementById('contest-open');
  var view = document.getElementById('contest');
  var current = document.getElementById('contest-current');
  var note = document.getElementById('contest-note');
  var rowsBody = document.getElementById('contest-rows');
  var form = document.getElementById('contest-form');
  var nameField = document.getElementById('contest-name-field');
  var nameInput = document.getElementById('contest-name');
  var playNote = document.getElementById('contest-play-note');
  var formNote = document.getElementById('contest-form-note');
  var closed = document.getElementById('contest-closed');
  var closedHeading = document.getElementById('contest-closed-heading');
  var reveal = document.getElementById('contest-reveal');
  var check = document.getElementById('contest-check');
  var tapesBody = document.getElementById('contest-tapes');
  var verifyButton = document.getElementById('contest-verify');
  var verified = document.getElementById('contest-verified');

  function kept(storage, key) {
    try {
      return storage.getItem(key);
    } catch (error) {
      return null;
    }
  }
  function keep(storage, key, value) {
    try {
      storage.setItem(key, value);
    } catch (error) {
      // Asked again next time.
    }
  }
  // 32 random bytes as 64 hex digits, the form of the server's own tokens.
  function newToken() {
    var bytes = window.crypto.getRandomValues(new Uint8Array(32));
    return Array.prototype.map.call(bytes, function (byte) {
      return (byte < 16 ? '0' : '') + byte.toString(16);
    }).join('');
  }

  function forget(storage, key) {
    try {
      storage.removeItem(key);
    } catch (error) {
      // Nothing was kept.
    }
  }

  // The server's answer: [status, JSON], status 0 where none came or none in JSON.
  function ask(method, path, sent) {
    var options = {method: method, headers: {'Accept': 'application/json'}, cache: 'no-store'};
    if (sent) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(sent);
    }
    return fetch(kApi + path, options).then(function (response) {
      var type = response.headers.get('Content-Type') || '';
      if (type.indexOf('application/json') !== 0) {
        return [response.status >= 500 ? 0 : response.status, null];
      }
      return response.json().then(function (answer) {
        return [response.status, answer];
      });
    }).catch(function () {
      return [0, null];
    });
  }

  // --- The game's requests ---------------------------------------------------------------

  var game = null;

  // An answer as the game reads it (seen_lines.h): the fate, the line, then the state.
  // A success (200 for a turn or a game taken up again, 201 for a game begun) played.
  function linesOf(status, answer) {
    if (status >= 200 && status < 300 && answer && answer.state) {
      var state = answer.state;
      var lines = ['played', '', state.turn + ' ' + state.level + ' ' + state.score + ' ' +
                   state.outcome];
      (state.cells || []).forEach(function (cell) {
        lines.push(cell.x + ' ' + cell.y + ' ' + cell.kind);
      });
      return lines.join('\n');
    }
    var why = answer && typeof answer.error === 'string' ? answer.error.replace(/\n/g, ' ') :
              status === 0 ? 'the server does not answer' : 'HTTP ' + status;
    var lost = status === 0 || status === 429 || status >= 500;
    return (lost ? 'lost\n' : 'refused\n') + why;
  }

  function startGame() {
    return ask('GET', 'contests/current').then(function (found) {
      if (found[0] !== 200) {
        return linesOf(found[0], found[1]);
      }
      var id = found[1].id;
      var name = kept(window.localStorage, kNameKey);
      var token = name === null ? null : kept(window.localStorage, kTokenKey);
      if (name === null) {
        name = kept(window.sessionStorage, kAskedNameKey);
      }
      if (!name) {
        return 'refused\na name is needed: choose one in the contest\'s view';
      }
      // The token is made and kept before the name's first use, as the shared table does: an
      // answer lost on the way leaves the name the player's.
      var proposed = token === null;
      if (proposed) {
        token = newToken();
        keep(window.localStorage, kNameKey, name);
        keep(window.localStorage, kTokenKey, token);
      }
      var sent = {name: name, token: token};
      return ask('POST', 'contests/' + encodeURIComponent(id) + '/games', sent)
          .then(function (started) {
            var answer = started[1];
            var begun = started[0] === 201 || started[0] === 200;
            if (begun && answer && typeof answer.game === 'string') {
              game = answer.game;
              if (typeof answer.token === 'string') {
                keep(window.localStorage, kNameKey, name);
                keep(window.localStorage, kTokenKey, answer.token);
              }
              forget(window.sessionStorage, kAskedNameKey);
              playNote.textContent = 'Playing the contest ' + id + ' as ' + name + '.';
            } else if (started[0] === 401 || (started[0] === 400 && proposed)) {
              // A name that is another's, or of a form the server refuses, is asked again.
              forget(window.localStorage, kNameKey);
              forget(window.localStorage, kTokenKey);
            }
            if (!begun && started[0] !== 0 && started[0] !== 429 &&
                started[0] < 500) {
              playNote.textContent = 'The contest\'s server refused the game: ' +
                  (answer && answer.error ? answer.error : 'HTTP ' + started[0]) + '.';
            }
            return linesOf(started[0], answer);
          });
    });
  }

  Module.contestRequest = function (turn, letter) {
    if (turn === 0) {
      return startGame();
    }
    return ask('POST', 'contest-games/' + encodeURIComponent(game) + '/turns',
               {turn: turn, command: letter}).then(function (played) {
      return linesOf(played[0], played[1]);
    });
  };

  // --- The view --------------------------------------------------------------------------

  function cell(row, text) {
    var td = document.createElement('td');
    td.textContent = String(text);
    row.appendChild(td);
    return td;
  }

  function here() {
    return window.location.origin + window.location.pathname;
  }

  // A link's tape is its text's bytes in base64url, its lines ended by LF alone.
  function linkOfText(text) {
    var bytes = new TextEncoder().encode(text.replace(/\r\n/g, '\n'));
    var binary = '';
    for (var i = 0; i < bytes.length; ++i) {
      binary += String.fromCharCode(bytes[i]);
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function hex(buffer) {
    return Array.prototype.map.call(new Uint8Array(buffer), function (byte) {
      return ('0' + byte.toString(16)).slice(-2);
    }).join('');
  }

  // The id of the contest before one that runs from `opens` to `closes`: a day's is its date,
  // a shorter one's its start in ISO 8601's basic form.
  function previousId(opens, closes) {
    var start = Date.parse(opens);
    var length = Date.parse(closes) - start;
    var iso = new Date(start - length).toISOString();
    return length === 86400000 ? iso.slice(0, 10) :
        iso.slice(0, 19).replace(/[-:]/g, '') + 'Z';
  }

  function showRows(rows) {
    rowsBody.textContent = '';
    rows.forEach(function (found) {
      var row = document.createElement('tr');
      cell(row, found.rank);
      cell(row, found.name).className = 'name';
      cell(row, found.score);
      cell(row, found.level);
      rowsBody.appendChild(row);
    });
  }

  // The figures of a row as the verifier words them.
  function verdictOf(row) {
    return row.result + ' on level ' + row.level + ', score ' + row.score + ', ' + row.turns +
           ' turns: as recorded';
  }

  var closedTapes = [];

  function showClosed(contest) {
    closed.hidden = false;
    closedHeading.textContent = 'The contest ' + contest.id + ', closed';
    reveal.textContent = 'Seed ' + contest.seed + ', nonce ' + contest.nonce + ', commitment ' +
                         contest.commitment + '.';
    crypto.subtle.digest('SHA-256', new TextEncoder().encode(contest.nonce + contest.seed))
        .then(function (digest) {
          var holds = hex(digest) === contest.commitment;
          check.textContent = holds ?
              'The commitment checks out: SHA-256 of the nonce and the seed is the commitment ' +
              'published at the opening.' :
              'The commitment does not check out: SHA-256 of the nonce and the seed is ' +
              hex(digest) + '.';
          check.dataset.holds = holds ? 'yes' : 'no';
        });
    ask('GET', 'contests/' + encodeURIComponent(contest.id) + '/tapes').then(function (found) {
      tapesBody.textContent = '';
      if (found[0] !== 200) {
        verified.textContent = 'The contest\'s tapes could not be read.';
        return;
      }
      var byName = {};
      (contest.rows || []).forEach(function (row) {
        byName[row.name] = row;
      });
      closedTapes = found[1].tapes.map(function (entry) {
        var row = byName[entry.name];
        var tr = document.createElement('tr');
        cell(tr, row ? row.rank : '');
        cell(tr, entry.name).className = 'name';
        cell(tr, row ? row.score : '');
        cell(tr, row ? row.level : '');
        cell(tr, row ? row.turns : '');
        cell(tr, row ? row.result : '');
        var link = document.createElement('a');
        var tapeLink = linkOfText(entry.tape);
        link.href = here() + '#tape=' + tapeLink;
        link.textContent = 'Play back';
        link.setAttribute('aria-label', 'Play back the contest game of ' + entry.name);
        cell(tr, '').appendChild(link);
        var verdict = cell(tr, '');
        tapesBody.appendChild(tr);
        return {name: entry.name, link: tapeLink, row: row, verdict: verdict};
      });
      verifyButton.hidden = closedTapes.length === 0;
      verified.textContent = closedTapes.length === 0 ? 'No game was played.' :
          closedTapes.length === 1 ? '1 game.' : closedTapes.length + ' games.';
    });
  }

  // The game's own verifier, called straight into the wasm between the game's waits (ccall
  // would wait for the game's wait to end).
  function verdictOfLink(link) {
    var text = Module.allocateUTF8(link);
    try {
      return Module.UTF8ToString(Module._skarmo_verify_link(text));
    } finally {
      Module._free(text);
    }
  }

  verifyButton.addEventListener('click', function () {
    var agree = 0;
    closedTapes.forEach(function (tape) {
      var said = verdictOfLink(tape.link);
      var holds = tape.row !== undefined && said === verdictOf(tape.row);
      tape.verdict.textContent = said;
      tape.verdict.dataset.holds = holds ? 'yes' : 'no';
      agree += holds ? 1 : 0;
    });
    verified.textContent = agree + ' of ' + closedTapes.length +
        ' tapes replay to the figures listed, checked by the game\'s own verifier.';
  });

  function load() {
    note.textContent = 'Loading\u2026';
    ask('GET', 'contests/current').then(function (found) {
      if (found[0] !== 200) {
        current.textContent = '';
        note.textContent = found[0] === 0 ? 'The contest\'s server does not answer.' :
            'No contest is open: ' + (found[1] && found[1].error ? found[1].error : found[0]) +
            '.';
        return;
      }
      var contest = found[1];
      current.textContent = 'The contest ' + contest.id + ' runs until ' + contest.closes +
          '; its commitment: ' + contest.commitment + '.';
      note.textContent = contest.note || '';
      ask('GET', 'contests/' + encodeURIComponent(contest.id)).then(function (rows) {
        showRows(rows[0] === 200 ? rows[1].rows || [] : []);
      });
      ask('GET', 'contests/' + encodeURIComponent(previousId(contest.opens, contest.closes)))
          .then(function (last) {
            if (last[0] === 200 && last[1].seed !== undefined) {
              showClosed(last[1]);
            } else {
              closed.hidden = true;
            }
          });
    });
    var name = kept(window.localStorage, kNameKey);
    nameField.hidden = name !== null;
    document.getElementById('contest-play').textContent =
        name === null ? 'Play the contest' : 'Play the contest as ' + name;
  }

  openButton.addEventListener('click', function () {
    view.showModal();
    load();
  });
  document.getElementById('contest-close').addEventListener('click', function () {
    view.close();
  });
  // The game takes no key while the view is open.
  view.addEventListener('keydown', function (event) {
    event.stopPropagation();
  });

  // The game reads the address once: the contest's run is a new load at "#contest".
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    if (kept(window.localStorage, kNameKey) === null) {
      if (!nameInput.value) {
        formNote.textContent = 'A name is needed to play the contest.';
        nameInput.focus();
        return;
      }
      keep(window.sessionStorage, kAskedNameKey, nameInput.value);
    }
    view.close();
    if (window.location.hash === '#contest') {
      window.location.reload();
    } else {
      window.location.hash = '#contest';
    }
  });

  // Shown where the page was served by the server, which answers its contest in JSON.
  ask('GET', 'contests/current').then(function (found) {
    openButton.hidden = found[0] === 0;
    openButton.dataset.answered = 'yes';
  });
})();
