// Placeholder pictures for the seeded photos and attachments: small SVG images.
function escapeXml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

const PALETTES = [
  ["#dbeafe", "#60a5fa"],
  ["#dcfce7", "#4ade80"],
  ["#fef3c7", "#f59e0b"],
  ["#fce7f3", "#f472b6"],
  ["#e0e7ff", "#818cf8"],
  ["#f1f5f9", "#94a3b8"],
];

/** A house drawing with a caption, different colours per seed. */
export function photoSvg(caption: string, seed: number): Buffer {
  const [sky, accent] = PALETTES[seed % PALETTES.length];
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480" viewBox="0 0 640 480">
<rect width="640" height="480" fill="${sky}"/>
<rect y="360" width="640" height="120" fill="#cbd5e1"/>
<polygon points="180,220 320,110 460,220" fill="${accent}"/>
<rect x="210" y="220" width="220" height="160" fill="#ffffff" stroke="${accent}" stroke-width="4"/>
<rect x="240" y="250" width="50" height="50" fill="${sky}"/>
<rect x="350" y="250" width="50" height="50" fill="${sky}"/>
<rect x="295" y="310" width="50" height="70" fill="${accent}"/>
<text x="320" y="440" font-family="sans-serif" font-size="24" text-anchor="middle" fill="#1e293b">${escapeXml(caption)}</text>
</svg>`;
  return Buffer.from(svg, "utf8");
}

/** A floor-plan sketch used as a seeded comment attachment. */
export function planSvg(caption: string): Buffer {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
<rect width="400" height="300" fill="#ffffff"/>
<rect x="20" y="20" width="360" height="240" fill="none" stroke="#0f172a" stroke-width="4"/>
<line x1="200" y1="20" x2="200" y2="180" stroke="#0f172a" stroke-width="3"/>
<line x1="20" y1="140" x2="140" y2="140" stroke="#0f172a" stroke-width="3"/>
<text x="200" y="288" font-family="sans-serif" font-size="14" text-anchor="middle">${escapeXml(caption)}</text>
</svg>`;
  return Buffer.from(svg, "utf8");
}
