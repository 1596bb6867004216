// The browser's side of the web backend's storage (web_backend.cpp): the working folder kept in
// IndexedDB through emscripten's IDBFS, the turn at it that every page of the site shares, and
// the page told what became of each save and of which file.
'use strict';

mergeInto(LibraryManager.library, {
  $SkarmoStore__deps: ['$FS', '$IDBFS'],
  $SkarmoStore: {
    // Whether the folder is kept in IndexedDB this page: not where the browser has none, refused
    // it, or did not answer in time at the start.
    stored: false,
    // Whether the save in progress may be written back: only once the turn was had and the
    // folder brought in.
    writeBack: false,
    // While this page holds the turn: what lets it go.
    release: null,
    // When the turn in progress began, and what went wrong in it: the page is told at its end,
    // once the files it left unsaved are known.
    turnBegan: 0,
    trouble: null,
    // How long IndexedDB may take to bring the folder in or write it back.
    storePatienceMs: 3000,
    // While a sync runs: what ends it, with its outcome.
    syncing: null,
    tableFile: 'shiscore.dat',
    // Tells the page what became of the stored files: `what` names the case, `error` the cause,
    // `files` what was not saved ('table', 'tape').
    tell: function (what, error, files) {
      var cause = error ? String(error.name || error.message || error) : '';
      var unsaved = files || [];
      if (what !== 'cleared') {
        console.error('skarmo: the stored files: ' + what +
                      (unsaved.length ? ' (' + unsaved.join(', ') + ')' : '') +
                      (cause ? ': ' + cause : ''));
      }
      document.dispatchEvent(
          new CustomEvent('skarmo-table', {detail: {what: what, cause: cause, files: unsaved}}));
    },
    // The kept files' paths written since `time`.
    writtenSince: function (time) {
      var paths = [];
      var check = [SkarmoStore.mount.mountpoint];
      while (check.length) {
        var path = check.pop();
        var stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          FS.readdir(path).forEach(function (name) {
            if (name !== '.' && name !== '..') {
              check.push(path + '/' + name);
            }
          });
        } else if (stat.mtime.getTime() >= time) {
          paths.push(path);
        }
      }
      return paths;
    },
    // The files found unsaved at the end of the last turn that went wrong, which a later sync
    // may still write (IDBFS writes every file that differs).
    unsavedPaths: [],
    // Of the files written in this turn and those unsaved before, the paths that IndexedDB does
    // not hold as they stand here: `done(paths)`, all of them where it cannot be asked in time.
    findUnsaved: function (done) {
      var candidates = SkarmoStore.writtenSince(SkarmoStore.turnBegan);
      SkarmoStore.unsavedPaths.forEach(function (path) {
        if (candidates.indexOf(path) === -1 && FS.analyzePath(path).exists) {
          candidates.push(path);
        }
      });
      var answered = false;
      var answer = function (paths) {
        if (!answered) {
          answered = true;
          clearTimeout(timer);
          done(paths);
        }
      };
      var timer = setTimeout(function () {
        answer(candidates);
      }, SkarmoStore.storePatienceMs);
      IDBFS.getRemoteSet(SkarmoStore.mount, function (error, remote) {
        answer(error ? candidates : candidates.filter(function (path) {
          var kept = remote.entries[path];
          return !kept || kept.timestamp.getTime() !== FS.stat(path).mtime.getTime();
        }));
      });
    },
    // 'table' for the table, 'tape' for a game's tape.
    kindsOf: function (paths) {
      var kinds = [];
      paths.forEach(function (path) {
        var kind = path.split('/').pop() === SkarmoStore.tableFile ? 'table' : 'tape';
        if (kinds.indexOf(kind) === -1) {
          kinds.push(kind);
        }
      });
      return kinds.sort();
    },
    // Brings the kept folders in from IndexedDB, or writes them back; then `done(synced, error)`,
    // once: also when a transaction aborts (a full quota), fails, or nothing answers in time.
    sync: function (fromStore, done) {
      var finished = false;
      var finish = function (synced, error) {
        if (!finished) {
          finished = true;
          clearTimeout(timer);
          SkarmoStore.syncing = null;
          done(synced, error);
        }
      };
      var timer = setTimeout(function () {
        finish(false, 'TimeoutError');
      }, SkarmoStore.storePatienceMs);
      SkarmoStore.syncing = finish;
      SkarmoStore.syncStore(SkarmoStore.mount, fromStore, function (error) {
        finish(!error, error);
      });
    },
    // The kept folder's mount, and IDBFS's own sync of it.
    mount: null,
    syncStore: null,
    // Patches of IDBFS as emscripten 3.1.6 (Debian 12's) writes it in library_idbfs.js.
    watchStore: function () {
      // Its syncfs is what a file's fsync calls under Asyncify, for the file's mount; replaced
      // so that the table's save reaches IndexedDB only within a turn had with the folder
      // brought in, and a failure there fails the fsync.
      SkarmoStore.syncStore = IDBFS.syncfs;
      IDBFS.syncfs = function (mount, fromStore, callback) {
        if (!SkarmoStore.writeBack) {
          callback(null);
          return;
        }
        SkarmoStore.sync(fromStore, function (synced, error) {
          if (!synced) {
            SkarmoStore.writeBack = false;
            SkarmoStore.trouble = SkarmoStore.trouble || {what: 'save-failed', error: error};
          }
          callback(synced ? null : error || 'EIO');
        });
      };
      // Its reconcile waits for a transaction's `complete` or `error` but not its `abort` (a
      // full quota aborts), its handlers read `this.error` in arrow functions, where `this` is
      // no request, and getDB keeps in IDBFS.dbs a connection that the browser may have closed
      // (the site's data cleared): each connection it opens is watched instead.
      var getDB = IDBFS.getDB;
      IDBFS.getDB = function (name, callback) {
        getDB(name, function (error, db) {
          if (db && !db.skarmoWatched) {
            SkarmoStore.watchConnection(name, db);
          }
          callback(error, db);
        });
      };
    },
    // Ends the sync in progress on an abort, an error or a failed start of a transaction of
    // `db`, and forgets `db` once it is closed.
    watchConnection: function (name, db) {
      db.skarmoWatched = true;
      var fail = function (error) {
        if (SkarmoStore.syncing) {
          SkarmoStore.syncing(false, error);
        }
      };
      db.addEventListener('close', function () {
        delete IDBFS.dbs[name];
        SkarmoStore.tell('cleared');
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
                SkarmoStore.release = release;
                done(true);
              });
            })
            .catch(function () {
              if (!SkarmoStore.release) {
                done(false);
              }
            });
        return;
      }
      SkarmoStore.takeRecord(patienceMs, done);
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
            SkarmoStore.dropRecord(db, owner);
          } else if (db) {
            db.close();
          }
          return;
        }
        answered = true;
        clearTimeout(timer);
        if (had) {
          SkarmoStore.release = function () {
            SkarmoStore.dropRecord(db, owner);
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
              store.put({owner: owner, expires: Date.now() + SkarmoStore.recordLeaseMs}, 'table');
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
    releaseTurn: function () {
      var turn = SkarmoStore.release;
      SkarmoStore.release = null;
      if (turn) {
        turn();
      }
    },
    // The table as a file for the page: `done(bytes)`, null where none is kept; and a file
    // that replaces it, `done(error)`. Each within the pages' turn, the folder brought in
    // first and written back after.
    withTurn: function (work, done) {
      SkarmoStore.takeTurn(SkarmoStore.turnPatienceMs, function (had) {
        if (!had) {
          done('another page of the site holds the table');
          return;
        }
        var finish = function (error) {
          SkarmoStore.releaseTurn();
          done(error ? String(error.message || error.name || error) : null);
        };
        if (!SkarmoStore.stored) {
          finish(work());
          return;
        }
        SkarmoStore.sync(true, function (synced, error) {
          if (!synced) {
            finish(error || 'the stored table could not be read');
            return;
          }
          var failed = work();
          if (failed) {
            finish(failed);
            return;
          }
          SkarmoStore.sync(false, function (saved, why) {
            finish(saved ? null : why || 'the table could not be saved');
          });
        });
      });
    },
    turnPatienceMs: 2000,
    exportTable: function (done) {
      var bytes = null;
      SkarmoStore.withTurn(function () {
        bytes = FS.analyzePath(SkarmoStore.tableFile).exists ? FS.readFile(SkarmoStore.tableFile) :
                                                               null;
        return null;
      }, function (error) {
        done(error ? null : bytes, error);
      });
    },
    importTable: function (bytes, done) {
      SkarmoStore.withTurn(function () {
        try {
          FS.writeFile(SkarmoStore.tableFile, bytes);
          return null;
        } catch (error) {
          return error;
        }
      }, done);
    },
  },

  skarmo_web_lock_folder__deps: ['$SkarmoStore'],
  skarmo_web_lock_folder: function (patienceMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      SkarmoStore.writeBack = false;
      SkarmoStore.trouble = null;
      SkarmoStore.turnBegan = Date.now();
      if (!SkarmoStore.stored) {
        wakeUp(1);
        return;
      }
      // With the turn had, the folder is brought up to date before it is read; the save is
      // written back only where both succeeded, so that no other page's entry is lost.
      SkarmoStore.takeTurn(patienceMs, function (had) {
        if (!had) {
          SkarmoStore.trouble = {what: 'no-turn'};
          wakeUp(0);
          return;
        }
        SkarmoStore.sync(true, function (synced, error) {
          if (!synced) {
            SkarmoStore.trouble = {what: 'not-read', error: error};
          }
          SkarmoStore.writeBack = synced;
          wakeUp(1);
        });
      });
    });
  },

  // What went wrong in the turn reaches the page with the files it left unsaved, found while
  // the turn is still held; a turn that left nothing unsaved lost nothing.
  skarmo_web_unlock_folder__deps: ['$SkarmoStore'],
  skarmo_web_unlock_folder: function () {
    Asyncify.handleSleep(function (wakeUp) {
      var finish = function () {
        SkarmoStore.releaseTurn();
        wakeUp();
      };
      var release = function () {
        var trouble = SkarmoStore.trouble;
        SkarmoStore.trouble = null;
        if (!trouble) {
          SkarmoStore.unsavedPaths = [];
          finish();
          return;
        }
        SkarmoStore.findUnsaved(function (paths) {
          SkarmoStore.unsavedPaths = paths;
          if (paths.length > 0) {
            SkarmoStore.tell(trouble.what, trouble.error, SkarmoStore.kindsOf(paths));
          }
          finish();
        });
      };
      if (!SkarmoStore.writeBack) {
        release();
        return;
      }
      SkarmoStore.writeBack = false;
      SkarmoStore.sync(false, function (synced, error) {
        if (!synced) {
          SkarmoStore.trouble = {what: 'save-failed', error: error};
        }
        release();
      });
    });
  },

  skarmo_web_enter_kept_folder__deps: ['$SkarmoStore', '$FS', '$IDBFS'],
  skarmo_web_enter_kept_folder: function (folder) {
    var path = UTF8ToString(folder);
    // The page's table.js saves the table to a file and takes one back through these.
    Module['exportTable'] = SkarmoStore.exportTable;
    Module['importTable'] = SkarmoStore.importTable;
    return Asyncify.handleSleep(function (wakeUp) {
      FS.mkdirTree(path);
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        FS.chdir(path);
        SkarmoStore.tell('unkept');
        wakeUp(0);
        return;
      }
      SkarmoStore.watchStore();
      SkarmoStore.mount = FS.mount(IDBFS, {}, path).mount;
      FS.chdir(path);
      // Storage that does not answer in time leaves the table in memory for this page.
      SkarmoStore.sync(true, function (synced, error) {
        SkarmoStore.stored = synced;
        if (!synced) {
          SkarmoStore.tell(error === 'TimeoutError' ? 'slow' : 'refused', error);
        }
        wakeUp(synced ? 1 : 0);
      });
    });
  },
});
