// Figures of repeated runs: the median, and the spread as the range of the runs.

export interface Sample {
  /** One value per measured run; warm-up runs never get here. */
  values: number[];
  unit: 'ms' | 'MB' | 'KB' | '×';
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function digits(value: number): number {
  const size = Math.abs(value);
  return size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
}

export function formatValue(value: number, unit: Sample['unit']): string {
  return `${value.toFixed(digits(value))} ${unit}`;
}

function quantile(sorted: readonly number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.round(q * (sorted.length - 1))))];
}

/**
 * The median and its spread: "0.214 ms (0.201–0.233, 5 runs)", the range of
 * the runs; over more than 10 runs the 10th to 90th percentile. A single run
 * has no spread.
 */
export function describe(sample: Sample): string {
  const mid = median(sample.values);
  const text = formatValue(mid, sample.unit);
  const n = sample.values.length;
  if (n < 2) return text;
  const sorted = [...sample.values].sort((a, b) => a - b);
  const [low, high, label] =
    n > 10 ? [quantile(sorted, 0.1), quantile(sorted, 0.9), `p10–p90 of ${n}`] : [sorted[0], sorted[n - 1], `${n} runs`];
  const d = digits(mid);
  return `${text} (${low.toFixed(d)}–${high.toFixed(d)}, ${label})`;
}

/** Per-run ratios of two samples measured side by side, run i with run i. */
export function pairedRatios(ours: Sample, reference: Sample): number[] {
  const count = Math.min(ours.values.length, reference.values.length);
  return Array.from({ length: count }, (_, i) => ours.values[i] / reference.values[i]);
}
