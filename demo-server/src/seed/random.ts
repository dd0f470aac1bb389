// A seeded pseudo-random source (mulberry32), so every reset gives the same data.
export class Random {
  private state: number;

  constructor(seed: number) {
    this.state = seed >>> 0;
  }

  next(): number {
    this.state = (this.state + 0x6d2b79f5) >>> 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  int(min: number, max: number): number {
    return min + Math.floor(this.next() * (max - min + 1));
  }

  chance(p: number): boolean {
    return this.next() < p;
  }

  pick<T>(items: readonly T[]): T {
    return items[Math.floor(this.next() * items.length)];
  }

  /** A value rounded down to a multiple of the step. */
  stepped(min: number, max: number, step: number): number {
    return Math.round(this.int(min, max) / step) * step;
  }

  phone(): string {
    const d = () => this.int(0, 9);
    return `+7 (9${d()}${d()}) ${d()}${d()}${d()}-${d()}${d()}-${d()}${d()}`;
  }

  hex(length: number): string {
    let s = "";
    for (let i = 0; i < length; i++) s += this.int(0, 15).toString(16);
    return s;
  }
}
