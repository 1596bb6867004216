// What becomes of the high-score table in this browser: the page asks the browser to keep the
// site's storage for good, and where the table or a game's tape is not kept, says so in one
// line beside the frame, naming the file. The table can be saved as a file, shiscore.dat as the
// game writes it, and taken back from one whose every line is an entry.
'use strict';

(function () {
  var line = document.getElementById('table-note');
  var kUntilClosed = ' The high-score table lasts only while this page is open.';
  var kLines = {
    'unkept': 'This browser keeps nothing for the site.' + kUntilClosed,
    'refused': 'The browser\'s storage for the site could not be read: what it holds is left ' +
               'as it was, and this page saves no score.',
    'slow': 'The browser\'s storage did not answer in time.' + kUntilClosed,
    'cleared': 'The site\'s stored data was cleared: the high-score table starts again.',
  };
  // What the files not saved were, by the names the game gives them.
  var kFiles = {'table': 'the high-score table', 'tape': 'this game\'s tape'};
  var kLost = {'table': 'this game\'s score', 'tape': 'this game\'s tape'};

  function named(files, names) {
    return files.map(function (file) {
      return names[file];
    }).join(' and ');
  }

  function capital(text) {
    return text.charAt(0).toUpperCase() + text.slice(1);
  }

  // The line of a save that did not happen, naming each file it did not keep.
  function saveLine(what, cause, files) {
    var lost = named(files, kLost) + (files.length > 1 ? ' were' : ' was') + ' not saved';
    if (what === 'not-read') {
      return files.indexOf('table') >= 0 ?
          'The stored high-score table could not be read: ' + lost +
              ', and the stored table is left as it was.' :
          'The site\'s stored files could not be read: ' + lost +
              ', and what they hold is left as it was.';
    }
    if (what === 'no-turn') {
      return 'Another page of the site held ' +
             (files.indexOf('table') >= 0 ? 'the high-score table' : 'the site\'s storage') +
             ' too long: ' + lost + '.';
    }
    return capital(named(files, kFiles)) + ' could not be saved: ' +
           (cause === 'QuotaExceededError' ? 'the browser\'s storage for the site is full.' :
                                             (cause || 'the browser refused it') + '.');
  }

  // The storage's state, and the saves of the run that did not happen, each file's latest.
  var state = null;
  var saves = {};

  function show() {
    var sentences = (state ? [state] : []).concat(Object.keys(saves).sort().map(function (file) {
      return saves[file];
    }).filter(function (sentence, at, all) {
      return all.indexOf(sentence) === at;
    }));
    // Shown once no finger is down: the line pushes the pad up.
    Module.whenNoPress(function () {
      line.textContent = sentences.join(' ');
      line.hidden = sentences.length === 0;
    });
  }

  function say(text) {
    state = text;
    show();
  }

  document.addEventListener('skarmo-table', function (event) {
    var detail = event.detail;
    if (kLines[detail.what]) {
      say(kLines[detail.what]);
      return;
    }
    var sentence = saveLine(detail.what, detail.cause, detail.files);
    detail.files.forEach(function (file) {
      saves[file] = sentence;
    });
    show();
  });
  // A new run's saves are its own.
  document.addEventListener('skarmo-again', function () {
    saves = {};
    show();
  });

  // Larger than any table the game keeps or a player would bring.
  var kLargestFile = 1 << 20;
  var kNumber = /^ *(0|[1-9][0-9]*)$/;

  // Why `bytes` is no table, or null where each line is an entry as the game writes it:
  // "Score: ", the score in 10, " Level: ", the level in 3, and CR LF.
  function refusal(bytes) {
    if (bytes.length > kLargestFile) {
      return 'it is larger than 1 MB';
    }
    if (bytes.length === 0) {
      return 'it holds no entry';
    }
    var text = new TextDecoder('latin1').decode(bytes);
    if (text.slice(-2) !== '\r\n') {
      return 'its last line does not end with CR LF';
    }
    var lines = text.slice(0, -2).split('\r\n');
    for (var i = 0; i < lines.length; ++i) {
      var entry = lines[i];
      if (entry.length !== 28 || entry.slice(0, 7) !== 'Score: ' ||
          entry.slice(17, 25) !== ' Level: ' || !kNumber.test(entry.slice(7, 17)) ||
          !kNumber.test(entry.slice(25))) {
        return 'line ' + (i + 1) + ' is no entry of the table';
      }
    }
    return null;
  }

  document.getElementById('export').addEventListener('click', function () {
    if (!Module.exportTable) {
      return;
    }
    Module.exportTable(function (bytes, error) {
      if (!bytes) {
        say(error ? 'The table could not be read: ' + error + '.' : 'The table is empty.');
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
      link.download = 'shiscore.dat';
      link.click();
      setTimeout(function () {
        URL.revokeObjectURL(link.href);
      }, 0);
    });
  });

  var chooser = document.getElementById('import-file');
  document.getElementById('import').addEventListener('click', function () {
    chooser.value = '';
    chooser.click();
  });
  chooser.addEventListener('change', function () {
    var file = chooser.files[0];
    if (!file || !Module.importTable) {
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var why = refusal(bytes);
      if (why) {
        say(file.name + ' was not taken: ' + why + '.');
        return;
      }
      var count = new TextDecoder('latin1').decode(bytes).split('\r\n').length - 1;
      if (!window.confirm('Replace the high-score table with the ' + count + ' entries of ' +
                          file.name + '?')) {
        return;
      }
      Module.importTable(bytes, function (error) {
        say(error ? 'The table was not replaced: ' + error + '.' :
                    'The table now holds the ' + count + ' entries of ' + file.name + '.');
      });
    });
  });

  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().catch(function () {});
  }
})();
