// Rows of the summary table that scripts/bench prints at the end: each row is
// one JSON line in the file named by VELMAR_BENCH_ROWS, and is printed here too.
import { appendFileSync } from 'node:fs';
import { describe, median, pairedRatios, type Sample } from './stats.ts';

export interface Row {
  figure: string;
  ours: string;
  reference: string;
  ratio: string;
  goal: string;
  met: 'yes' | 'no' | '—';
}

export function emit(row: Row): void {
  const file = process.env.VELMAR_BENCH_ROWS;
  if (file) appendFileSync(file, `${JSON.stringify(row)}\n`);
  const ratio = row.ratio === '—' ? '' : `, ratio ${row.ratio}`;
  const reference = row.reference === '—' ? '' : ` vs ${row.reference}`;
  console.log(`  ${row.figure}: ${row.ours}${reference}${ratio} (goal ${row.goal}, met: ${row.met})`);
}

export function notMeasured(figure: string, why: string, goal: string): void {
  emit({ figure, ours: `not measured: ${why}`, reference: '—', ratio: '—', goal, met: '—' });
}

/**
 * A figure beside its reference of the same run. The ratio is the median of
 * the per-run ratios (runs were interleaved, so each pair saw the same load).
 */
export function ratioRow(
  figure: string,
  ours: Sample,
  reference: Sample,
  referenceName: string,
  goalRatio: number,
): void {
  const ratios = pairedRatios(ours, reference);
  const ratio = median(ratios);
  const low = Math.min(...ratios);
  const high = Math.max(...ratios);
  emit({
    figure,
    ours: describe(ours),
    reference: `${referenceName} ${describe(reference)}`,
    ratio: `${ratio.toFixed(2)}× (${low.toFixed(2)}–${high.toFixed(2)})`,
    goal: `≤ ${goalRatio}×`,
    met: ratio <= goalRatio ? 'yes' : 'no',
  });
}

/** A figure against an absolute goal. */
export function limitRow(figure: string, ours: Sample, limit: number): void {
  emit({
    figure,
    ours: describe(ours),
    reference: '—',
    ratio: '—',
    goal: `≤ ${limit} ${ours.unit}`,
    met: median(ours.values) <= limit ? 'yes' : 'no',
  });
}

/** A figure shown for what bounds a goal; it has no goal of its own. */
export function boundRow(figure: string, ours: Sample, reference: Sample, referenceName: string): void {
  const ratio = median(pairedRatios(ours, reference));
  emit({
    figure,
    ours: describe(ours),
    reference: `${referenceName} ${describe(reference)}`,
    ratio: `${ratio.toFixed(2)}×`,
    goal: '—',
    met: '—',
  });
}
