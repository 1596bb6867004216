// The browser's side of the web backend (web_backend.cpp): the canvas, the keys, the waits,
// and the working folder kept in IndexedDB under a lock that every page of the site shares.
'use strict';

mergeInto(LibraryManager.library, {
  $SkarmoWeb: {
    // Key presses in arrival order, as the event's key and code; the game translates them.
    keys: [],
    // While the game waits for a key: what resumes it.
    wake: null,
    context: null,
    // While this page holds the folder's lock: what lets it go.
    release: null,
    arrive: function (key, code) {
      SkarmoWeb.keys.push({key: key, code: code});
      SkarmoWeb.nudge();
    },
    // Ends the wait, if the game is waiting: something may have changed what it shows.
    nudge: function () {
      if (SkarmoWeb.wake) {
        SkarmoWeb.wake();
      }
    },
    // The keys the game takes from the browser, by the event's key: the key table's, the
    // prompts', those that leave the splash, a picture or the table, and the replay's. Every
    // other key stays the browser's: Tab, the function keys, and any key with Ctrl, Cmd or Alt
    // (but Alt+Enter, the full screen); a key pressed on one of the page's controls is the
    // control's.
    gameKeys: [
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', '1', '2', '3', '4', '6', '7', '8', '9',
      't', 'T', 'Escape',
      'a', 'A', 'g', 'G', 'y', 'Y', 'n', 'N', ' ', 'Enter',
      '.', 'Home', 'End', 'PageUp', 'PageDown',
      // The reading keys, the review cursor and the words' length, which take no turn.
      'r', 'R', 'e', 'E', 'l', 'L', 's', 'S', 'i', 'I', 'j', 'J', 'k', 'K', 'm', 'M', 'v', 'V',
    ],
    takes: function (event) {
      // AltGr, which some systems report as Ctrl with Alt, types characters.
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      if (event.metaKey || (!altGraph && (event.ctrlKey || event.altKey))) {
        return false;
      }
      if (event.target.closest && event.target.closest('button, input, select, textarea, a')) {
        return false;
      }
      return SkarmoWeb.gameKeys.indexOf(event.key) !== -1;
    },
    toggleFullScreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(function () {});
      }
    },
    onKeyDown: function (event) {
      if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        // A held key would switch back and forth.
        if (!event.repeat) {
          SkarmoWeb.toggleFullScreen();
        }
        return;
      }
      if (SkarmoWeb.takes(event)) {
        event.preventDefault();
        SkarmoWeb.arrive(event.key, event.code);
      }
    },
    // Whether the folder is kept in IndexedDB this page: not where the browser has none, refused
    // it, or did not answer in time at the start.
    stored: false,
    // Whether the save in progress may be written back: only once the turn was had and the
    // folder brought in.
    writeBack: false,
    // How long IndexedDB may take to bring the folder in or write it back.
    storePatienceMs: 3000,
    // While a sync runs: what ends it, with its outcome.
    syncing: null,
    // Tells the page what became of the table: `what` names the case, `error` the cause.
    tell: function (what, error) {
      var cause = error ? String(error.name || error.message || error) : '';
      if (what !== 'cleared') {
        console.error('skarmo: the high-score table: ' + what + (cause ? ': ' + cause : ''));
      }
      document.dispatchEvent(new CustomEvent('skarmo-table', {detail: {what: what, cause: cause}}));
    },
    // Brings the kept folders in from IndexedDB, or writes them back; then `done(synced, error)`,
    // once: also when a transaction aborts (a full quota), fails, or nothing answers in time.
    sync: function (fromStore, done) {
      var finished = false;
      var finish = function (synced, error) {
        if (!finished) {
          finished = true;
          clearTimeout(timer);
          SkarmoWeb.syncing = null;
          done(synced, error);
        }
      };
      var timer = setTimeout(function () {
        finish(false, 'TimeoutError');
      }, SkarmoWeb.storePatienceMs);
      SkarmoWeb.syncing = finish;
      SkarmoWeb.syncStore(SkarmoWeb.mount, fromStore, function (error) {
        finish(!error, error);
      });
    },
    // The kept folder's mount, and IDBFS's own sync of it.
    mount: null,
    syncStore: null,
    // IDBFS waits for a transaction's `complete` or `error` but not its `abort`, and keeps a
    // connection that the browser may have closed (the site's data cleared): each connection it
    // opens ends the sync in progress on any of those, and is forgotten once closed.
    watchStore: function () {
      // A file's fsync syncs its mount under Asyncify: the table's save reaches IndexedDB only
      // within a turn had with the folder brought in, and a failure there fails the fsync.
      SkarmoWeb.syncStore = IDBFS.syncfs;
      IDBFS.syncfs = function (mount, fromStore, callback) {
        if (!SkarmoWeb.writeBack) {
          callback(null);
          return;
        }
        SkarmoWeb.sync(fromStore, function (synced, error) {
          if (!synced) {
            SkarmoWeb.writeBack = false;
            SkarmoWeb.tell('save-failed', error);
          }
          callback(synced ? null : error || 'EIO');
        });
      };
      var getDB = IDBFS.getDB;
      IDBFS.getDB = function (name, callback) {
        getDB(name, function (error, db) {
          if (db && !db.skarmoWatched) {
            SkarmoWeb.watchConnection(name, db);
          }
          callback(error, db);
        });
      };
    },
    watchConnection: function (name, db) {
      db.skarmoWatched = true;
      var fail = function (error) {
        if (SkarmoWeb.syncing) {
          SkarmoWeb.syncing(false, error);
        }
      };
      db.addEventListener('close', function () {
        delete IDBFS.dbs[name];
        SkarmoWeb.tell('cleared');
      });
      var transaction = db.transaction;
      db.transaction = function () {
        var begun;
        try {
          begun = transaction.apply(db, arguments);
        } catch (error) {
          delete IDBFS.dbs[name];
          fail(error);
          throw error;
        }
        begun.addEventListener('abort', function () {
          fail(begun.error || 'AbortError');
        });
        begun.addEventListener('error', function (event) {
          fail(event.target.error);
        });
        return begun;
      };
    },
    // The pages' turn at the table, then `done(had)`: the site's Web Lock, or where the browser
    // has no Web Locks (plain http on a local network, older browsers) a record in IndexedDB
    // with a time-out, set only where no other page's record stands, in a transaction, which
    // IndexedDB runs one at a time for all of the site's pages.
    takeTurn: function (patienceMs, done) {
      if (navigator.locks) {
        var patience = new AbortController();
        var timer = setTimeout(function () {
          patience.abort();
        }, patienceMs);
        navigator.locks
            .request('skarmo-working-folder', {signal: patience.signal}, function () {
              clearTimeout(timer);
              // Held until this promise settles.
              return new Promise(function (release) {
                SkarmoWeb.release = release;
                done(true);
              });
            })
            .catch(function () {
              if (!SkarmoWeb.release) {
                done(false);
              }
            });
        return;
      }
      SkarmoWeb.takeRecord(patienceMs, done);
    },
    // Longer than any save takes; a page closed during its save leaves its record this long.
    recordLeaseMs: 10000,
    takeRecord: function (patienceMs, done) {
      var deadline = Date.now() + patienceMs;
      var owner = Math.random().toString(36).slice(2) + Date.now();
      var answered = false;
      var answer = function (had, db) {
        if (answered) {
          // A record set after the patience ran out is this page's to take back.
          if (had) {
            SkarmoWeb.dropRecord(db, owner);
          } else if (db) {
            db.close();
          }
          return;
        }
        answered = true;
        clearTimeout(timer);
        if (had) {
          SkarmoWeb.release = function () {
            SkarmoWeb.dropRecord(db, owner);
          };
        } else if (db) {
          db.close();
        }
        done(had);
      };
      var timer = setTimeout(function () {
        answer(false);
      }, patienceMs);
      var opening = indexedDB.open('skarmo-turn', 1);
      opening.onupgradeneeded = function () {
        opening.result.createObjectStore('turn');
      };
      opening.onerror = function () {
        answer(false);
      };
      opening.onsuccess = function () {
        var db = opening.result;
        var attempt = function () {
          var taking = db.transaction('turn', 'readwrite');
          var store = taking.objectStore('turn');
          var taken = false;
          store.get('table').onsuccess = function (event) {
            var record = event.target.result;
            if (!record || record.expires < Date.now()) {
              store.put({owner: owner, expires: Date.now() + SkarmoWeb.recordLeaseMs}, 'table');
              taken = true;
            }
          };
          taking.oncomplete = function () {
            if (taken) {
              answer(true, db);
            } else if (Date.now() < deadline && !answered) {
              setTimeout(attempt, 20);
            } else {
              answer(false, db);
            }
          };
          taking.onabort = function () {
            answer(false, db);
          };
        };
        attempt();
      };
    },
    // The table as a file for the page: `done(bytes)`, null where none is kept; and a file
    // that replaces it, `done(error)`. Each within the pages' turn, the folder brought in
    // first and written back after.
    withTurn: function (work, done) {
      SkarmoWeb.takeTurn(SkarmoWeb.turnPatienceMs, function (had) {
        if (!had) {
          done('another page of the site holds the table');
          return;
        }
        var finish = function (error) {
          var turn = SkarmoWeb.release;
          SkarmoWeb.release = null;
          if (turn) {
            turn();
          }
          done(error ? String(error.message || error.name || error) : null);
        };
        if (!SkarmoWeb.stored) {
          finish(work());
          return;
        }
        SkarmoWeb.sync(true, function (synced, error) {
          if (!synced) {
            finish(error || 'the stored table could not be read');
            return;
          }
          var failed = work();
          if (failed) {
            finish(failed);
            return;
          }
          SkarmoWeb.sync(false, function (saved, why) {
            finish(saved ? null : why || 'the table could not be saved');
          });
        });
      });
    },
    turnPatienceMs: 2000,
    tableFile: 'shiscore.dat',
    exportTable: function (done) {
      var bytes = null;
      SkarmoWeb.withTurn(function () {
        bytes = FS.analyzePath(SkarmoWeb.tableFile).exists ? FS.readFile(SkarmoWeb.tableFile) :
                                                             null;
        return null;
      }, function (error) {
        done(error ? null : bytes, error);
      });
    },
    importTable: function (bytes, done) {
      SkarmoWeb.withTurn(function () {
        try {
          FS.writeFile(SkarmoWeb.tableFile, bytes);
          return null;
        } catch (error) {
          return error;
        }
      }, done);
    },
    dropRecord: function (db, owner) {
      var dropping = db.transaction('turn', 'readwrite');
      var store = dropping.objectStore('turn');
      store.get('table').onsuccess = function (event) {
        var record = event.target.result;
        if (record && record.owner === owner) {
          store.delete('table');
        }
      };
      dropping.oncomplete = dropping.onabort = function () {
        db.close();
      };
    },
  },

  skarmo_web_open__deps: ['$SkarmoWeb'],
  skarmo_web_open: function (width, height) {
    var canvas = Module['canvas'];
    var context = canvas ? canvas.getContext('2d', {alpha: false}) : null;
    if (!context) {
      return 0;
    }
    canvas.width = width;
    canvas.height = height;
    SkarmoWeb.context = context;
    document.addEventListener('keydown', SkarmoWeb.onKeyDown);
    // Besides the keys, what ends a wait: nothing else wakes the game while it waits.
    document.addEventListener('pointerdown', SkarmoWeb.nudge);
    document.addEventListener('visibilitychange', SkarmoWeb.nudge);
    window.addEventListener('resize', SkarmoWeb.nudge);
    window.addEventListener('focus', SkarmoWeb.nudge);
    window.addEventListener('blur', SkarmoWeb.nudge);
    // The page's touch pad and taps send their keys here, as the keyboard would.
    Module['sendKey'] = SkarmoWeb.arrive;
    Module['exportTable'] = SkarmoWeb.exportTable;
    Module['importTable'] = SkarmoWeb.importTable;
    return 1;
  },

  skarmo_web_set_caption: function (caption) {
    document.title = UTF8ToString(caption);
  },

  skarmo_web_present__deps: ['$SkarmoWeb'],
  skarmo_web_present: function (rgba, width, height) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    SkarmoWeb.context.putImageData(new ImageData(bytes, width, height), 0, 0);
    // The page's scaled copy of the frame, where it draws one.
    if (Module['onPresent']) {
      Module['onPresent']();
    }
  },

  skarmo_web_next_key__deps: ['$SkarmoWeb'],
  skarmo_web_next_key: function (key, keySize, code, codeSize) {
    var next = SkarmoWeb.keys.shift();
    if (!next) {
      return 0;
    }
    stringToUTF8(next.key, key, keySize);
    stringToUTF8(next.code, code, codeSize);
    return 1;
  },

  // Until a key or another event of the page, or `timeoutMs` when that is not negative: without
  // a time-out no timer runs, and a hidden page costs nothing while the game waits.
  skarmo_web_wait__deps: ['$SkarmoWeb'],
  skarmo_web_wait: function (timeoutMs) {
    Asyncify.handleSleep(function (wakeUp) {
      if (SkarmoWeb.keys.length > 0) {
        wakeUp();
        return;
      }
      var timer = null;
      SkarmoWeb.wake = function () {
        clearTimeout(timer);
        SkarmoWeb.wake = null;
        wakeUp();
      };
      if (timeoutMs >= 0) {
        timer = setTimeout(SkarmoWeb.wake, timeoutMs);
      }
    });
  },

  skarmo_web_lock_folder__deps: ['$SkarmoWeb', '$FS'],
  skarmo_web_lock_folder: function (patienceMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      SkarmoWeb.writeBack = false;
      if (!SkarmoWeb.stored) {
        wakeUp(1);
        return;
      }
      // With the turn had, the folder is brought up to date before it is read; the save is
      // written back only where both succeeded, so that no other page's entry is lost.
      SkarmoWeb.takeTurn(patienceMs, function (had) {
        if (!had) {
          SkarmoWeb.tell('no-turn');
          wakeUp(0);
          return;
        }
        SkarmoWeb.sync(true, function (synced, error) {
          if (!synced) {
            SkarmoWeb.tell('not-read', error);
          }
          SkarmoWeb.writeBack = synced;
          wakeUp(1);
        });
      });
    });
  },

  skarmo_web_unlock_folder__deps: ['$SkarmoWeb'],
  skarmo_web_unlock_folder: function () {
    Asyncify.handleSleep(function (wakeUp) {
      var release = function () {
        var turn = SkarmoWeb.release;
        SkarmoWeb.release = null;
        if (turn) {
          turn();
        }
        wakeUp();
      };
      if (!SkarmoWeb.writeBack) {
        release();
        return;
      }
      SkarmoWeb.writeBack = false;
      SkarmoWeb.sync(false, function (synced, error) {
        if (!synced) {
          SkarmoWeb.tell('save-failed', error);
        }
        release();
      });
    });
  },

  skarmo_web_enter_kept_folder__deps: ['$SkarmoWeb', '$FS', '$IDBFS'],
  skarmo_web_enter_kept_folder: function (folder) {
    var path = UTF8ToString(folder);
    return Asyncify.handleSleep(function (wakeUp) {
      FS.mkdirTree(path);
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        FS.chdir(path);
        SkarmoWeb.tell('unkept');
        wakeUp(0);
        return;
      }
      SkarmoWeb.watchStore();
      SkarmoWeb.mount = FS.mount(IDBFS, {}, path).mount;
      FS.chdir(path);
      // Storage that does not answer in time leaves the table in memory for this page.
      SkarmoWeb.sync(true, function (synced, error) {
        SkarmoWeb.stored = synced;
        if (!synced) {
          SkarmoWeb.tell(error === 'TimeoutError' ? 'slow' : 'refused', error);
        }
        wakeUp(synced ? 1 : 0);
      });
    });
  },

  // The page's words.js puts them in its live region.
  skarmo_web_say: function (words, assertive) {
    document.dispatchEvent(new CustomEvent(
        'skarmo-words', {detail: {text: UTF8ToString(words), assertive: assertive !== 0}}));
  },

  // A setting of the game's, kept in the site's localStorage beside the page's own; nothing where
  // the browser keeps no storage. Asked once for the length, then for the text.
  skarmo_web_kept_setting: function (name, buffer, size) {
    var value = '';
    try {
      value = window.localStorage.getItem('skarmo-' + UTF8ToString(name)) || '';
    } catch (e) {
      value = '';
    }
    if (size > 0) {
      stringToUTF8(value, buffer, size);
    }
    return lengthBytesUTF8(value);
  },
  skarmo_web_keep_setting: function (name, value) {
    try {
      window.localStorage.setItem('skarmo-' + UTF8ToString(name), UTF8ToString(value));
    } catch (e) {
      // The choice lasts for this page only.
    }
  },

  // Once the run has ended the page takes no key, until the player asks for a new run.
  skarmo_web_announce_end__deps: ['$SkarmoWeb'],
  skarmo_web_announce_end: function (exitCode) {
    document.removeEventListener('keydown', SkarmoWeb.onKeyDown);
    SkarmoWeb.keys = [];
    document.dispatchEvent(new CustomEvent('skarmo-ended', {detail: exitCode}));
  },

  // The address's fragment, for the run it asks for; read here, as no string of the page is
  // evaluated (a Content-Security-Policy without 'unsafe-eval' forbids it).
  skarmo_web_address_fragment: function (buffer, size) {
    var fragment = window.location.hash;
    if (size > 0) {
      stringToUTF8(fragment, buffer, size);
    }
    return lengthBytesUTF8(fragment);
  },

  // The page's touch pad shows the replay's keys while a tape plays back.
  skarmo_web_announce_run: function (replay) {
    document.dispatchEvent(new CustomEvent('skarmo-run', {detail: {replay: replay !== 0}}));
  },

  // The page's links.js offers the link beside the frame.
  skarmo_web_offer_tape_link: function (link) {
    document.dispatchEvent(new CustomEvent('skarmo-tape', {detail: UTF8ToString(link)}));
  },

  skarmo_web_show_link_problem: function (line) {
    document.dispatchEvent(new CustomEvent('skarmo-link-problem', {detail: UTF8ToString(line)}));
  },

  skarmo_web_wait_for_new_run__deps: ['$SkarmoWeb'],
  skarmo_web_wait_for_new_run: function () {
    Asyncify.handleSleep(function (wakeUp) {
      Module['playAgain'] = function () {
        Module['playAgain'] = null;
        SkarmoWeb.keys = [];
        document.addEventListener('keydown', SkarmoWeb.onKeyDown);
        wakeUp();
      };
    });
  },
});
