/// <reference types="vitest/config" />
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const uiDir = fileURLToPath(new URL('.', import.meta.url));
const repoDist = fileURLToPath(new URL('../dist', import.meta.url));

// Handed in by the host's configuration at build time; the default matches the
// CMake cache default so a plain `npm run build` gives a working page too.
const billingReturnUrl = process.env.VELMAR_BILLING_RETURN_URL || 'https://crm.velmar.ru/billing/return';

export default defineConfig({
  root: uiDir,
  base: '/',
  publicDir: '.generated/public',
  plugins: [svelte(), svelteTesting()],
  define: {
    __VELMAR_BILLING_RETURN_URL__: JSON.stringify(billingReturnUrl),
  },
  server: {
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: repoDist,
    emptyOutDir: true,
    sourcemap: false,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        // The host embeds exactly one script and one stylesheet.
        inlineDynamicImports: true,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', '.generated/**'],
    setupFiles: ['foundation/testing/setup.ts'],
    // Component tests drive whole screens; on a busy machine one takes seconds.
    testTimeout: 30000,
  },
});
