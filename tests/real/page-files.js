// A folder's files handed to the page's folder input from the page itself,
// for scenarios whose subject comes after a load (the keyboard, the
// accessibility tree): they need a dashboard on show, not the folder dialog,
// which has scenarios of its own and differs between GTK releases. The page
// reads the files exactly as after a choice in the dialog (each with an empty
// relative path, as WebKitGTK hands them over).

import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { until } from './app.js';
import { painted } from './driving.js';

/**
 * Loads the regular files directly in `folder`, in name order, and waits
 * until the load has ended and the charts are painted.
 * @param {import('./app.js').RealApp} app
 * @param {string} folder
 */
export async function loadFolderFiles(app, folder) {
  const names = readdirSync(folder).filter((name) => statSync(path.join(folder, name)).isFile()).sort();
  await app.evaluate(() => { /** @type {any} */ (window).__files = []; });
  // One file a request keeps each line of the host's channel small.
  for (const name of names) {
    const text = readFileSync(path.join(folder, name), 'utf8');
    await app.evaluate(([fileName, fileText]) => {
      /** @type {any} */ (window).__files.push(new File([fileText], fileName));
    }, [name, text]);
  }
  await app.evaluate(() => {
    const input = /** @type {HTMLInputElement} */ (document.getElementById('folder'));
    const chosen = new DataTransfer();
    for (const file of /** @type {any} */ (window).__files) chosen.items.add(file);
    delete (/** @type {any} */ (window)).__files;
    input.files = chosen.files;
    input.dispatchEvent(new Event('change'));
  });
  await until(() => app.evaluate(() => !(/** @type {HTMLElement} */ (document.getElementById('dashboard'))).hidden
    && !(/** @type {HTMLButtonElement} */ (document.getElementById('clear'))).disabled), 'the load to end');
  await painted(app);
}
