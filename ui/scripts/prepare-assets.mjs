// Fills public/ of the page's build folder ($VELMAR_PAGE_BUILD_DIR, else
// ui/.generated/) with what the page serves beside its bundle: the two
// logos and the three Golos Text weights as TrueType. The fonts are rebuilt from
// the npm package's WOFF2 subsets (Latin and Cyrillic merged into one file per
// weight) only when a source is newer than the output, so repeated builds are quick.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const uiDir = dirname(dirname(fileURLToPath(import.meta.url)));
const publicDir = join(process.env.VELMAR_PAGE_BUILD_DIR || join(uiDir, '.generated'), 'public');
const fontSource = join(uiDir, 'node_modules', '@fontsource', 'golos-text', 'files');
const subsets = ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext'];
const weights = [
  { weight: 400, file: 'Golos-Regular.ttf' },
  { weight: 600, file: 'Golos-SemiBold.ttf' },
  { weight: 700, file: 'Golos-Bold.ttf' },
];

function mtime(path) {
  return existsSync(path) ? statSync(path).mtimeMs : -1;
}

function isFresh(output, inputs) {
  const built = mtime(output);
  return built > 0 && inputs.every((input) => mtime(input) <= built);
}

function buildFont(weight, output) {
  const work = mkdtempSync(join(tmpdir(), 'velmar-font-'));
  try {
    const ttfs = subsets.map((subset) => {
      const name = `golos-text-${subset}-${weight}-normal`;
      copyFileSync(join(fontSource, `${name}.woff2`), join(work, `${name}.woff2`));
      execFileSync('woff2_decompress', [join(work, `${name}.woff2`)], { stdio: 'pipe' });
      return join(work, `${name}.ttf`);
    });
    execFileSync('/usr/bin/python3', ['-m', 'fontTools.merge', ...ttfs, `--output-file=${output}`], {
      stdio: 'pipe',
    });
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

mkdirSync(join(publicDir, 'fonts'), { recursive: true });
for (const logo of ['logo.svg', 'logo_white.svg']) {
  copyFileSync(join(uiDir, 'foundation', 'assets', logo), join(publicDir, logo));
}
const script = fileURLToPath(import.meta.url);
for (const { weight, file } of weights) {
  const output = join(publicDir, 'fonts', file);
  const inputs = [script, ...subsets.map((s) => join(fontSource, `golos-text-${s}-${weight}-normal.woff2`))];
  if (isFresh(output, inputs)) continue;
  try {
    buildFont(weight, output);
  } catch (err) {
    rmSync(output, { force: true });
    const detail = err instanceof Error && 'stderr' in err ? String(err.stderr) : String(err);
    console.error(`prepare-assets: cannot build ${file}: ${detail}`);
    process.exit(1);
  }
}
