/// <reference types="vitest/config" />
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const uiDir = fileURLToPath(new URL('.', import.meta.url));
// Where the build writes: the page (dist/) and what it serves beside its
// bundle (public/). CMake hands in its own build folder, so two build folders
// never share a page and the source tree is only read.
const buildDir = process.env.VELMAR_PAGE_BUILD_DIR || join(uiDir, '.generated');

// Handed in by the host's configuration at build time; the default matches the
// CMake cache default so a plain `npm run build` gives a working page too.
const billingReturnUrl = process.env.VELMAR_BILLING_RETURN_URL || 'https://crm.velmar.ru/billing/return';

export default defineConfig({
  root: uiDir,
  base: '/',
  publicDir: join(buildDir, 'public'),
  plugins: [svelte(), svelteTesting()],
  define: {
    __VELMAR_BILLING_RETURN_URL__: JSON.stringify(billingReturnUrl),
  },
  server: {
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: join(buildDir, 'dist'),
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
